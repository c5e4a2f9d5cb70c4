#include "script/engine_bindings.h"

#include "engine/register.h"
#include "script/listeners.h"

namespace script {

void RegisterEngineBindings() {
  // The engine's components take their fields from its registry, so it is filled first (again, when
  // the program has done so already: that changes nothing).
  engine::RegisterComponents();
  BindObject();
  BindComponent();
  BindGameObject();
  // The value classes come before the components whose registry fields they carry.
  BindVector2();
  BindVector3();
  BindColor();
  BindListenerLists();
  BindText();
  BindButton();
  BindSlider();
  BindTextAsset();
  BindDebug();
  BindTime();
  BindApplication();
  BindRectTransform();
  BindImage();
  BindPrefs();
  BindJson();
}

}  // namespace script
