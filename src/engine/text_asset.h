#pragma once
// A text asset: bytes as they were stored (scripts, configuration, protocol texts, JSON).

#include <memory>
#include <string>
#include <string_view>

#include "engine/asset.h"

namespace engine {

class TextAsset final : public Asset {
 public:
  static std::shared_ptr<TextAsset> Create(std::string name, std::string bytes) {
    return std::shared_ptr<TextAsset>(new TextAsset(std::move(name), std::move(bytes)));
  }

  std::string_view TypeName() const override { return "TextAsset"; }

  // The stored bytes, unchanged.
  const std::string& Bytes() const { return bytes_; }
  // The text: the bytes without a leading UTF-8 byte-order mark, which editors add and the Lua loader
  // would read as code.
  std::string_view Text() const;

 private:
  TextAsset(std::string name, std::string bytes) : Asset(std::move(name)), bytes_(std::move(bytes)) {}
  std::string bytes_;
};

}  // namespace engine
