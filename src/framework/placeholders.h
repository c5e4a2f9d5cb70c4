#pragma once
// PLACEHOLDERS for the four components MainOthers attaches, until the modules that own them register
// the real ones under the same names (the registry keeps the latest registration of a name). Each only
// logs that it stands in; none registers any ID, so their ranges keep having no listener.
//
//   "ILoaderManager"   the asset loader facade (assets module)
//   "NativeResLoader"  the asset request listener (assets module)
//   "Tcp"              the network listener (net module)
//   "AudioController"  the audio listener (gameplay audio module)

#include "engine/component.h"
#include "framework/component_bases.h"

namespace framework::placeholder {

void LogStandIn(std::string_view typeName);

class ILoaderManager : public engine::Component {
  ENGINE_COMPONENT(ILoaderManager)

 public:
  void Awake() override { LogStandIn(kTypeName); }
};

class NativeResLoader : public AssetBase {
  ENGINE_COMPONENT(NativeResLoader)

 public:
  void Awake() override { LogStandIn(kTypeName); }
};

class Tcp : public NetBase {
  ENGINE_COMPONENT(Tcp)

 public:
  void Awake() override { LogStandIn(kTypeName); }
};

class AudioController : public AudioBase {
  ENGINE_COMPONENT(AudioController)

 public:
  void Awake() override { LogStandIn(kTypeName); }
};

}  // namespace framework::placeholder
