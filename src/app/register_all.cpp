/*
 * Calls each module's own registration function in a fixed sequence, engine first and gameplay
 * last. A new module belongs after the ones it builds on or whose names it replaces.
 */
#include "app/register_all.h"

#include "assets/register.h"
#include "engine/register.h"
#include "framework/register.h"
#include "gameplay/audio/register.h"
#include "gameplay/movement/register.h"
#include "hotupdate/register.h"
#include "lua/register.h"
#include "net/register.h"

namespace app {

void RegisterAllComponents() {
  engine::RegisterComponents();
  framework::RegisterComponents();
  lua::RegisterComponents();
  net::RegisterComponents();
  hotupdate::RegisterComponents();
  assets::RegisterComponents();
  gameplay::RegisterMovementComponents();  // with path finding and the script utilities it stands on
  gameplay::RegisterAudioComponents();
}

}  // namespace app
