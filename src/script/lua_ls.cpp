/*
 * Turns the registered classes into annotation text and puts that text on disk. ClassAnnotations
 * walks the registry and has Describe build one file per class name; Describe gathers properties
 * first, then constructors, then functions, and every type it prints goes through TypeText.
 * Nothing touches the disk until WriteAnnotations is given the finished list, so a caller can add
 * files of its own in between. The registry is only read here, and a class exposed after
 * ClassAnnotations returns is not in its result.
 */
#include "script/lua_ls.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <glm/glm.hpp>
#include <map>
#include <set>
#include <system_error>
#include <typeindex>

#include "engine/file_io.h"
#include "engine/registry.h"
#include "script/class_info.h"

namespace script {

namespace {

using detail::ClassInfo;
using detail::LuaType;
using detail::MemberKind;

// Names of the value types that cross by their C++ type only (registry fields).
std::string PlainTypeName(std::type_index type) {
  // Built on the first call and shared by all later ones.
  static const std::map<std::type_index, std::string> names = [] {
    std::map<std::type_index, std::string> table;
    table.emplace(typeid(bool), "boolean");
    for (std::type_index integer :
         {std::type_index(typeid(signed char)), std::type_index(typeid(unsigned char)),
          std::type_index(typeid(short)), std::type_index(typeid(unsigned short)),
          std::type_index(typeid(int)), std::type_index(typeid(unsigned)), std::type_index(typeid(long)),
          std::type_index(typeid(unsigned long)), std::type_index(typeid(long long)),
          std::type_index(typeid(unsigned long long))})
      table.emplace(integer, "integer");
    table.emplace(typeid(float), "number");
    table.emplace(typeid(double), "number");
    table.emplace(typeid(std::string), "string");
    table.emplace(typeid(engine::TextAssetRef), "TextAsset");
    table.emplace(typeid(std::vector<std::string>), "string[]");
    table.emplace(typeid(std::vector<int>), "integer[]");
    table.emplace(typeid(std::vector<float>), "number[]");
    table.emplace(typeid(std::vector<engine::TextAssetRef>), "TextAsset[]");
    table.emplace(typeid(std::vector<glm::vec3>), "Vector3[]");
    return table;
  }();
  // The fixed table is asked before the registry, so a type found in both keeps its plain name. A
  // type in neither becomes "any", which keeps the annotation valid.
  if (auto it = names.find(type); it != names.end()) return it->second;
  if (const ClassInfo* info = detail::ClassRegistry::Instance().Find(type)) return info->name;
  return "any";
}

std::string TypeText(const LuaType& type) {
  // A Lua type text given by the binding wins over the name derived from the C++ type.
  std::string text = type.lua.empty() ? PlainTypeName(type.type) : type.lua;
  // The list suffix has to come before the optional mark: an optional list of numbers reads
  // "number[]?", a list that may be nil, while "number?[]" would be a list whose items may be nil.
  // A bare "any" gets no mark because it already admits nil.
  if (type.list) text += "[]";
  if (type.optional && text != "any") text += "?";
  return text;
}

bool IsIdentifier(const std::string& name) {
  static const std::set<std::string> keywords = {
      "and", "break", "do",  "else", "elseif", "end",    "false",  "for",  "function", "goto",  "if",
      "in",  "local", "nil", "not",  "or",     "repeat", "return", "then", "true",     "until", "while"};
  // The cast matters: std::isdigit is undefined for a negative char, which a byte above 127 can
  // be.
  if (name.empty() || keywords.count(name) || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// `Class.name` or `Class["name"]` for a name that is no Lua identifier.
std::string Access(const std::string& owner, const std::string& name, char separator) {
  // The separator counts only for identifiers; the bracket form has no ':' variant, so
  // WriteFunction must add self itself.
  if (IsIdentifier(name)) return owner + separator + name;
  return fmt::format("{}[\"{}\"]", owner, name);
}

// Two parameters give "arg1, arg2". The names must stay the same as those in WriteFunction's
// ---@param lines, since the language server pairs them by name.
std::string ParamsList(const std::vector<LuaType>& params) {
  std::string list;
  for (std::size_t i = 0; i < params.size(); ++i)
    list += (i ? ", arg" : "arg") + std::to_string(i + 1);
  return list;
}

void WriteFunction(std::string& out, const ClassInfo& info, const detail::Member& member, bool method) {
  const auto params = member.function->ParamTypes();
  const auto results = member.function->ResultTypes();
  for (std::size_t i = 0; i < params.size(); ++i)
    out += fmt::format("---@param arg{} {}\n", i + 1, TypeText(params[i]));
  for (const LuaType& result : results)
    out += fmt::format("---@return {}\n", TypeText(result));
  if (IsIdentifier(member.name)) {
    out += fmt::format("function {}({}) end\n\n", Access(info.name, member.name, method ? ':' : '.'),
                       ParamsList(params));
  } else {  // a ':' call of a name that is no identifier cannot be declared; self comes first instead
    // A method named "end" of class Foo with one parameter comes out as Foo["end"] =
    // function(self, arg1) end.
    std::string list = ParamsList(params);
    if (method) list = list.empty() ? "self" : "self, " + list;
    out += fmt::format("{} = function({}) end\n\n", Access(info.name, member.name, '.'), list);
  }
}

AnnotationFile Describe(const ClassInfo& info) {
  std::string out = "---@meta\n-- Written by `client api --lua-ls` from the client's binding registry.\n\n";
  std::string head = "---@class " + info.name;
  // Only the first base is named, and only if it is registered itself; otherwise the class is
  // written without a parent.
  if (!info.bases.empty())
    if (const ClassInfo* base = detail::ClassRegistry::Instance().Find(info.bases.front().type))
      head += " : " + base->name;
  out += head + "\n";
  // Properties: a getter gives the field's type; a setter without a getter is still a field.
  std::map<std::string, std::string> fields;
  // Holds "()" once a constructor is written, ":name" for methods and ".name" for static
  // functions. The prefixes keep a method and a static function of the same name apart, so both
  // are written.
  std::set<std::string> written;
  for (const auto& member : info.members) {
    const bool instance = member.kind == MemberKind::Getter || member.kind == MemberKind::Setter;
    const bool statics = member.kind == MemberKind::StaticGetter || member.kind == MemberKind::StaticSetter;
    if (!instance && !statics) continue;
    // A getter's type is what it returns, a setter's is the value it takes.
    auto types = member.kind == MemberKind::Getter || member.kind == MemberKind::StaticGetter
                     ? member.function->ResultTypes()
                     : member.function->ParamTypes();
    std::string type = types.empty() ? "any" : TypeText(types.front());
    auto [it, added] = fields.emplace(member.name, type);
    // The first accessor seen sets the type, and a later one replaces it only if it was "any". A
    // getter of "any" followed by a setter of "integer" gives "integer", in either order.
    if (!added && it->second == "any") it->second = type;
  }
  for (const auto& [name, type] : fields) {
    if (IsIdentifier(name))
      out += fmt::format("---@field {} {}\n", name, type);
    else
      out += fmt::format("---@field [\"{}\"] {}\n", name, type);
  }
  for (const auto& member : info.members) {
    // Only the first constructor is written; further overloads are skipped.
    if (member.kind != MemberKind::Constructor || written.count("()")) continue;
    written.insert("()");
    const auto params = member.function->ParamTypes();
    std::string list;
    for (std::size_t i = 0; i < params.size(); ++i)
      list += fmt::format("{}arg{}: {}", i ? ", " : "", i + 1, TypeText(params[i]));
    out += fmt::format("---@overload fun({}): {}\n", list, info.name);
  }
  // The annotation lines above attach to the statement that follows them, so the ---@class,
  // ---@field and ---@overload lines must all come before this one, with no blank line between. It
  // also creates the table that the function declarations below add to.
  out += info.name + " = {}\n\n";
  for (const auto& member : info.members) {
    const bool method = member.kind == MemberKind::Method;
    if (!method && member.kind != MemberKind::StaticFunction) continue;
    // A name declared twice (overloads, an extension) is written once: the first declaration.
    if (!written.insert((method ? ":" : ".") + member.name).second) continue;
    WriteFunction(out, info, member, method);
  }
  return {info.name + ".lua", std::move(out)};
}

}  // namespace

std::vector<AnnotationFile> ClassAnnotations() {
  std::vector<AnnotationFile> files;
  std::set<std::string> names;
  for (const auto& info : detail::ClassRegistry::Instance().Classes()) {
    // A later class of the same name takes the global name, as in the environments.
    if (!names.insert(info->name).second) {
      // Drops the earlier class's file, so the list never holds two class files with one name,
      // which would overwrite each other in the folder.
      std::erase_if(files, [&](const AnnotationFile& f) { return f.name == info->name + ".lua"; });
    }
    files.push_back(Describe(*info));
  }
  // Sorting makes the result independent of the order in which classes were registered.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return files;
}

bool WriteAnnotations(const std::filesystem::path& folder, const std::vector<AnnotationFile>& files,
                      std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The error code is tested rather than the return value, because create_directories also returns
  // false when the folder already exists.
  if (ec) {
    error = fmt::format("cannot make {}: {}", folder.string(), ec.message());
    return false;
  }
  // Stops at the first file that fails; the ones before it stay written.
  for (const AnnotationFile& file : files)
    if (!engine::WriteFileAtomically(folder / file.name, file.text, error)) return false;
  return true;
}

}  // namespace script
