#include "script/engine_bindings.h"

namespace script {

void RegisterEngineBindings() {
  BindObject();
  BindComponent();
  BindGameObject();
  BindVector3();
  BindText();
  BindTextAsset();
  BindDebug();
  BindTime();
  BindApplication();
}

}  // namespace script
