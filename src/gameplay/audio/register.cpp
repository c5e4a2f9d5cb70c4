/*
 * Puts the audio module's components, its manager factory and its script bindings in place in a
 * single call. The components are registered before the factory that creates one of them is handed
 * over.
 */
#include "gameplay/audio/register.h"

#include "engine/registry_builder.h"
#include "framework/component_bases.h"
#include "framework/msg_center.h"
#include "gameplay/audio/audio_controller.h"
#include "gameplay/audio/audio_manager.h"
#include "gameplay/audio/audio_tool.h"

namespace gameplay {

void RegisterAudioComponents() {
  auto& registry = engine::ComponentRegistry::Instance();
  // Same names as the framework's manager and placeholder: these replace them.
  registry.Register<AudioManager>().Base<framework::ManagerBase>().Base<framework::MonoBase>();
  registry.Register<AudioController>().Base<framework::AudioBase>().Base<framework::MonoBase>().Field(
      "RootObj", &AudioController::RootObj);
  registry.Register<AudioTool>();
  // The lambda captures nothing and attaches the manager to whichever object it is given. The
  // object's component is returned as a ManagerBase pointer, so AudioManager must keep deriving
  // from that class.
  framework::MsgCenter::SetManagerFactory(framework::ManagerID::AudioManager,
                                          [](engine::GameObject& object) -> framework::ManagerBase* {
                                            return object.AddComponent<AudioManager>();
                                          });
  BindAudio();
}

}  // namespace gameplay
