#pragma once
// Annotation files for the Lua language server, written from the binding registry itself, so that what
// an editor offers cannot drift from what the client exposes: one file per exposed class (---@meta,
// ---@class with its base, ---@field for properties, and functions with ---@param and ---@return for
// methods, statics and constructors), plus the files the caller adds (events, callbacks). The types come
// from the C++ signatures; what the signature cannot tell reads "any". Parameters are named by position
// (arg1, arg2, ...): the registry keeps no names.

#include <filesystem>
#include <string>
#include <vector>

namespace script {

struct AnnotationFile {
  std::string name;  // file name inside the folder, e.g. "events.lua"
  std::string text;
};

// The annotation files of every class exposed so far, sorted by class name.
std::vector<AnnotationFile> ClassAnnotations();

// Writes `files` into `folder` (created when missing), each atomically; false with `error` naming the
// file and the reason.
bool WriteAnnotations(const std::filesystem::path& folder, const std::vector<AnnotationFile>& files,
                      std::string& error);

}  // namespace script
