#pragma once
// One web request waited out without a frame loop: what a test of a server (nginx on loopback) needs.

#include <memory>
#include <string>

#include "engine/web_request.h"

namespace testsupport {

// GETs `url` with a 5 s limit and waits (at most 10 s, in 10 ms polls) until it is done.
inline std::shared_ptr<engine::WebRequest> Fetch(const std::string& url) {
  auto request = engine::WebRequest::Get(url, 5.0);
  for (int i = 0; i < 1000 && !request->Done(); ++i) {
    engine::WebRequestService::Instance().Wait(10);
    engine::WebRequestService::Instance().Poll();
  }
  return request;
}

}  // namespace testsupport
