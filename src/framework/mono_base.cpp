/*
 * Takes a component that managers still list off those lists during destruction.
 */
#include "framework/mono_base.h"

#include "framework/manager_base.h"

namespace framework {

MonoBase::~MonoBase() {
  if (busNodes_ > 0) ManagerBase::ForgetListener(this);
}

}  // namespace framework
