#include "app/register_all.h"

#include "assets/register.h"
#include "engine/register.h"
#include "framework/register.h"
#include "gameplay/movement/register.h"
#include "gameplay/audio/register.h"
#include "gameplay/pathfinding/register.h"
#include "gameplay/util/register.h"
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
  gameplay::RegisterPathfindingComponents();
  gameplay::RegisterUtilComponents();
  gameplay::RegisterMovementComponents();
  gameplay::RegisterAudioComponents();
}

}  // namespace app
