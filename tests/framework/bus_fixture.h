#pragma once
// A scene with the bus up (MsgCenter and its managers on one object) and listeners that record what they
// receive, for the framework tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "framework/component_bases.h"
#include "framework/managers.h"
#include "framework/msg_center.h"

namespace framework::testing {

struct Received {
  std::string listener;
  std::uint16_t id;
  bool operator==(const Received&) const = default;
};

using Journal = std::vector<Received>;

// A listener of any base that records each message into a shared journal and then runs an optional
// action (to change the lists from inside a delivery).
template <class Base>
class Recorder : public Base {
 public:
  std::string name;
  Journal* journal = nullptr;
  std::function<void(MsgBase&)> onMessage;

  void ProcessEvent(MsgBase& msg) override {
    if (journal) journal->push_back({name, msg.msgID});
    // A copy, so that an action may replace or clear onMessage while it runs.
    if (auto action = onMessage) action(msg);
  }
};

class BusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<engine::Engine>();
    busObject_ = engine::GameObject::Create("Bus");
    busObject_->AddComponent<MsgCenter>();
    capture_.Clear();
  }
  void TearDown() override { engine_.reset(); }

  // A new listener on its own object, registered (RegistSelf) for ids.
  template <class Base>
  Recorder<Base>* Listen(std::string name, std::vector<std::uint16_t> ids) {
    auto* object = engine::GameObject::Create(name);
    auto* recorder = object->AddComponent<Recorder<Base>>();
    recorder->name = std::move(name);
    recorder->journal = &journal_;
    recorder->msgIDs = std::move(ids);
    recorder->RegistSelf(recorder);
    return recorder;
  }

  std::vector<std::string> Errors() const { return capture_.Texts(engine::LogLevel::Error); }
  std::vector<std::string> Warnings() const { return capture_.Texts(engine::LogLevel::Warning); }

  std::unique_ptr<engine::Engine> engine_;
  engine::GameObject* busObject_ = nullptr;
  engine::LogCapture capture_;
  Journal journal_;
};

}  // namespace framework::testing
