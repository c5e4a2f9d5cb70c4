#include "lua/injection.h"
#include "lua/register.h"
#include "script/class.h"

namespace lua {

namespace {

// name and value come from the registry; scripts also make them, as Injection(name, value).
template <class T, class V>
void BindInjection(const char* name) {
  script::Class<T>(name).Factory([](std::string key, V value) {
    return T{std::move(key), std::move(value)};
  });
}

}  // namespace

void BindInjections() {
  BindInjection<Injection, engine::Ref<engine::GameObject>>("Injection");
  BindInjection<NumberInjection, std::int32_t>("NumberInjection");
  BindInjection<InjectionObj, engine::Ref<engine::GameObject>>("InjectionObj");
  BindInjection<StringInjection, std::string>("StringInjection");
}

}  // namespace lua
