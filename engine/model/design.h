// The design model as the engine reads it from project JSON: palette
// entries, hoops, design objects and the project that holds them.
//
// Only what the engine computes with is typed; each object keeps its mode
// parameters as JSON (the generators read and validate their own), and the
// project keeps its generator specs and other page records as JSON.
//
//   Result<Project> project = projectFromJson(json::parse(text, nullptr, false));
//   for (const DesignObject& o : project->objects) if (o.visible) compile(o);
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/model/path.h"
#include "engine/result.h"

namespace engine::model {

struct ThreadRef {
  std::string manufacturer;
  std::string series;
  std::string code;
};

struct PaletteEntry {
  std::string id;
  std::string hex;  // "#rrggbb"
  std::string name;
  bool locked = false;
  std::optional<ThreadRef> thread;
};

struct Hoop {
  std::string name;
  double widthMm = 0;
  double heightMm = 0;
  std::string mountSide = "left";  // "left", "right", "both", "inner" or "none"
};

struct DesignObject {
  std::string id;
  std::string name;
  std::string colorId;
  Path path;
  std::string mode;   // params.mode: "fill", "satin", "running", "applique", "quilt", "manual", "ith", "none"
  json params;        // the mode's parameters, mode included
  json paramsByMode;  // remembered parameters per mode (object or null)
  bool visible = true;
  bool locked = false;
  std::string groupId;
  std::string genId;
  std::string trimAfter = "auto";  // "auto", "trim" or "jump"
  bool stopAfter = false;
  bool startLocked = false;
  bool registration = false;
  bool bastingFrame = false;
  std::optional<std::array<double, 6>> stitchPlacement;
  json raw;  // the whole record, for the fields read by single generators
};

struct Project {
  std::string designName;
  std::vector<DesignObject> objects;  // in sewing order
  std::vector<PaletteEntry> palette;
  Hoop hoop;
  json positionCompensation;  // null when absent
  json generators;            // id -> generator record
  json raw;
};

// Each fails with "model.invalid" and a detail naming the record.
Result<PaletteEntry> paletteEntryFromJson(const json& j);
Result<Hoop> hoopFromJson(const json& j);
Result<DesignObject> designObjectFromJson(const json& j);
Result<Project> projectFromJson(const json& j);

// True for the five mount sides a hoop may name.
bool isMountSide(const std::string& side);

}  // namespace engine::model
