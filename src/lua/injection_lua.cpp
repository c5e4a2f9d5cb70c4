#include "lua/injection.h"
#include "lua/register.h"
#include "script/class.h"

namespace lua {

namespace {

template <class T, class V>
void BindInjection(const char* name) {
  script::Class<T>(name)
      .Factory([](std::string key, V value) {
        return T{std::move(key), std::move(value)};
      })
      .Field("name", &T::name)
      .Field("value", &T::value);
}

}  // namespace

void BindInjections() {
  BindInjection<Injection, engine::Ref<engine::GameObject>>("Injection");
  BindInjection<NumberInjection, std::int32_t>("NumberInjection");
  BindInjection<InjectionObj, engine::Ref<engine::GameObject>>("InjectionObj");
  BindInjection<StringInjection, std::string>("StringInjection");
}

}  // namespace lua
