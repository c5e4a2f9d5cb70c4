/*
 * Exposes Billboard to scripts with Rot as the one method bound here.
 */
#include "gameplay/util/billboard.h"
#include "gameplay/util/register.h"
#include "script/class.h"

namespace gameplay {

void BindBillboard() {
  script::Class<Billboard>("Billboard").Method("Rot", &Billboard::Rot);
}

}  // namespace gameplay
