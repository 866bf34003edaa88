/*
 * Turns settings text and single key and value pairs into a Settings record. ParseSettings splits
 * the text into lines, tracks the current section and hands each "name = value" to ApplySetting,
 * which finds the key in kKeys through FindKey and checks and stores the value through SetValue;
 * when that fails the line is reported and ResetToDefault puts the key back to its default. The
 * value descriptions in kKeys are the ones quoted in error messages.
 */
#include "game/app/settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

const std::vector<SettingKey> kKeys = {
    {"window", "scale", "a whole number from 1 to 8"},
    {"window", "scaling", "integer, sharp-bilinear or smooth"},
    {"window", "fullscreen", "desktop or exclusive"},
    {"window", "display", "a display number from 0 to 15"},
    {"window", "vsync", "on or off"},
    {"keys", "screenshot", "a key name: F1 to F24, A to Z, 0 to 9, Pause or PrintScreen"},
    {"audio", "device", "a sound device name, or nothing for the default"},
    {"audio", "latency", "milliseconds from 5 to 500, or 0 for the default"},
    {"audio", "volume", "a percentage from 0 to 100"},
};

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Accepts only the whole text as a number in [low, high]: from_chars takes no '+' sign and no
// spaces and, for unsigned T, no '-', and any trailing character fails, so "3x" or " 3" is
// refused; *value is left untouched on failure.
template <typename T>
bool NumberIn(std::string_view text, T low, T high, T* value) {
  T parsed{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
  if (parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

// A dotted key must match section and name exactly, case included; a plain name matches by name
// alone and yields nothing when two keys share that name.
const SettingKey* FindKey(std::string_view key) {
  const size_t dot = key.find('.');
  const SettingKey* found = nullptr;
  for (const SettingKey& candidate : kKeys) {
    if (dot != std::string_view::npos) {
      if (key.substr(0, dot) == candidate.section && key.substr(dot + 1) == candidate.name)
        return &candidate;
    } else if (key == candidate.name) {
      if (found) return nullptr;  // a plain name must be unique
      found = &candidate;
    }
  }
  return found;
}

// Chooses the field by name only; the section was already checked by FindKey.
bool SetValue(const SettingKey& key, std::string_view value, Settings* s) {
  const std::string_view name = key.name;
  if (name == "scale") return NumberIn<int32_t>(value, 1, 8, &s->scale);
  if (name == "scaling") {
    const auto mode = platform::ParseScalingMode(value);
    if (mode) s->scaling = *mode;
    return mode.has_value();
  }
  if (name == "fullscreen") {
    if (value != "desktop" && value != "exclusive") return false;
    s->exclusiveFullScreen = value == "exclusive";
    return true;
  }
  if (name == "display") return NumberIn<int32_t>(value, 0, 15, &s->display);
  if (name == "vsync") {
    if (value != "on" && value != "off") return false;
    s->vsync = value == "on";
    return true;
  }
  if (name == "screenshot") {
    const auto vk = KeyOfName(value);
    if (vk) s->screenshotKey = *vk;
    return vk.has_value();
  }
  if (name == "device") {
    s->audioDevice = std::string(value);
    return true;
  }
  if (name == "latency") {
    uint32_t ms = 0;
    // The range check lets 0 to 500 through and the second test refuses 1 to 4, so "0" (the
    // default) and "5" pass while "3" fails.
    if (!NumberIn<uint32_t>(value, 0, 500, &ms) || (ms != 0 && ms < 5)) return false;
    s->audioLatencyMs = ms;
    return true;
  }
  if (name == "volume") return NumberIn<uint32_t>(value, 0, 100, &s->masterVolume);
  return false;
}

// A bad line gives the key its default, not a value an earlier line gave.
void ResetToDefault(const SettingKey& key, Settings* s) {
  const Settings d;
  const std::string_view name = key.name;
  if (name == "scale") s->scale = d.scale;
  if (name == "scaling") s->scaling = d.scaling;
  if (name == "fullscreen") s->exclusiveFullScreen = d.exclusiveFullScreen;
  if (name == "display") s->display = d.display;
  if (name == "vsync") s->vsync = d.vsync;
  if (name == "screenshot") s->screenshotKey = d.screenshotKey;
  if (name == "device") s->audioDevice = d.audioDevice;
  if (name == "latency") s->audioLatencyMs = d.audioLatencyMs;
  if (name == "volume") s->masterVolume = d.masterVolume;
}

}  // namespace

const std::vector<SettingKey>& AllSettingKeys() { return kKeys; }

std::optional<uintptr_t> KeyOfName(std::string_view name) {
  if (name.size() == 1) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<uintptr_t>(c);
    return std::nullopt;
  }
  if (EqualsIgnoringCase(name, "Pause")) return 0x13;
  if (EqualsIgnoringCase(name, "PrintScreen")) return 0x2C;
  // The digits after F go through NumberIn, so "F12" gives 0x70 + 12 - 1 = 0x7B, the Settings
  // default, while "F0", "F25" and "F+1" give nothing.
  if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
    uintptr_t number = 0;
    if (NumberIn<uintptr_t>(name.substr(1), 1, 24, &number)) return 0x70 + number - 1;
  }
  return std::nullopt;
}

bool ApplySetting(std::string_view key, std::string_view value, Settings* settings,
                  std::string* error) {
  const SettingKey* found = FindKey(key);
  if (!found) {
    *error = "unknown setting '" + std::string(key) + "'";
    return false;
  }
  // The value is trimmed both for the check and in the message, for example "window.scale takes a
  // whole number from 1 to 8, not '9'".
  if (!SetValue(*found, Trim(value), settings)) {
    *error = std::string(found->section) + "." + found->name + " takes " + found->values +
             ", not '" + std::string(Trim(value)) + "'";
    return false;
  }
  return true;
}

void ParseSettings(std::string_view text, const std::string& fileName, Settings* settings,
                   std::vector<std::string>* problems) {
  std::string section;
  int lineNumber = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A final newline leaves text empty, which ends the loop without counting an extra line; a
    // '\r' before the newline is removed by Trim.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    const std::string where = fileName + ":" + std::to_string(lineNumber) + ": ";
    line = Trim(line);
    if (lineNumber == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line = Trim(line.substr(3));
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') {
        problems->push_back(where + "a section line needs its closing ']'");
        // "?" matches no section, so every key up to the next good section line is reported as
        // unknown instead of landing in the previous section.
        section = "?";
        continue;
      }
      section = std::string(Trim(line.substr(1, line.size() - 2)));
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      problems->push_back(where + "'" + std::string(line) + "' is not 'key = value'");
      continue;
    }
    const std::string name(Trim(line.substr(0, equals)));
    const std::string key = section.empty() ? name : section + "." + name;
    std::string error;
    // Keys before any section are refused even though ApplySetting would take a plain name.
    if (section.empty() || !ApplySetting(key, line.substr(equals + 1), settings, &error)) {
      if (section.empty()) error = "'" + name + "' stands before any [section]";
      problems->push_back(where + "key " + key + ": " + error + "; the default is used");
      // A known key that failed is reset, including one placed before any section, whose name
      // FindKey finds as a plain name; an unknown key changes nothing.
      if (const SettingKey* known = FindKey(key)) ResetToDefault(*known, settings);
      continue;
    }
  }
}
