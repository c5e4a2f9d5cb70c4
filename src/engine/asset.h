#pragma once
// The base of every loaded asset: a name and a kind. Assets are shared (std::shared_ptr); the asset table
// (assets.h) keeps the ones loaders registered until they are unloaded or no longer used.
// The decoding factories of the kinds are pure functions of their input and may run on worker threads.

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Asset : public std::enable_shared_from_this<Asset> {
 public:
  Asset(const Asset&) = delete;
  Asset& operator=(const Asset&) = delete;
  virtual ~Asset() = default;

  // "TextAsset", "Texture", "Sprite", "AudioClip" or "TemplateAsset".
  virtual std::string_view TypeName() const = 0;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

 protected:
  explicit Asset(std::string name) : name_(std::move(name)) {}

 private:
  std::string name_;
};

}  // namespace engine
