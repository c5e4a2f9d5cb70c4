#include "gameplay/movement/map_walks.h"
#include "gameplay/movement/register.h"
#include "gameplay/movement/story_board.h"
#include "script/class.h"

namespace gameplay {

// MapTool is exposed by the path finding, below this module; the walks join it here.
void BindMapWalks() {
  script::Class<MapTool>::Extend()
      .Method("StartStoryBoard",
              [](MapTool& self, engine::GameObject* mapObj, engine::GameObject* fighterObj,
                 const std::string& pathStr, float speed,
                 float size) { StartStoryBoard(self, mapObj, fighterObj, pathStr, speed, size); })
      .Method("StopMoving", [](MapTool&, engine::GameObject* fighterObj) { StopMoving(fighterObj); });
}

}  // namespace gameplay
