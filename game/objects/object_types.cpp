// The object type file of a family: the pool's capacity, the number of
// types and, per type, its motion and sprite, combat values, reactions,
// box and what it leaves behind.
#include <string_view>

#include "engine/core/command_file.h"
#include "game/objects/object_manager.h"

namespace {

// A keyword reads the type number and then up to this many values.
constexpr int kMaxValues = 17;

struct TypeStatement {
  int32_t number = 0;
  int32_t values[kMaxValues] = {};
};

// Comma-separated integers; missing ones read as 0.
TypeStatement ReadStatement(EStreamWideString& arguments, int valueCount) {
  TypeStatement statement;
  statement.number = arguments.GetInteger32(0);
  for (int i = 0; i < valueCount; ++i) {
    arguments.SkipOneOf(u",");
    statement.values[i] = arguments.GetInteger32(0);
  }
  return statement;
}

int16_t Short(int32_t value) { return static_cast<int16_t>(value); }

void ReadBase(ObjectType& type, const int32_t* v) {
  type.motion = Short(v[0]);
  type.sprite = Short(v[1]);
  type.layer = Short(v[2]);
  for (int i = 0; i < kObjectTypeRegisters; ++i) type.registers[i] = v[3 + i];
  type.kind = Short(v[11]);
}

void ReadParam(ObjectType& type, const int32_t* v) {
  type.lifetime = Short(v[0]);
  type.maxLife = v[1];
  type.life = v[2];
  type.attack = Short(v[3]);
  type.defense = Short(v[4]);
  type.shock = Short(v[5]);
  type.endurance = Short(v[6]);
  type.recovery = Short(v[7]);
  type.impact = Short(v[8]);
  type.weight = Short(v[9]);
  type.sputter = Short(v[10]);
  type.gravity = Short(v[11]);
  type.friction = Short(v[12]);
  type.defeat = Short(v[13]);
}

void ReadType(ObjectType& type, const int32_t* v) {
  type.hitClass = Short(v[0]);
  for (int i = 0; i < kObjectReactionCount; ++i) type.reactions[i] = Short(v[1 + i]);
}

void ReadShape(ObjectType& type, const int32_t* v) {
  type.directions = Short(v[0]);
  type.blockSides = Short(v[1]);
  type.shapeKind = Short(v[2]);
  type.attractRadius = Short(v[3]);
  type.boxLeft = Short(v[4]);
  type.boxRight = Short(v[5]);
  type.boxTop = Short(v[6]);
  type.boxBottom = Short(v[7]);
}

void ReadEtc(ObjectType& type, const int32_t* v) {
  type.score = v[0];
  type.itemType = Short(v[1]);
  type.shotDownEffect = Short(v[2]);
  type.vanishEffect = Short(v[3]);
  type.attracts = v[4] != 0 ? 1 : 0;
  type.attractable = v[5] != 0 ? 1 : 0;
}

constexpr std::string_view kLineMark = "行目  ";
constexpr std::string_view kNoSuchCommand = "  そんなコマンドないです";

}  // namespace

void CObjectManager::LoadTypes(const char* path) {
  // Each per-type keyword: how many values follow the type number and
  // where they go. A type number outside the table is skipped.
  auto perType = [this](int valueCount, void (*read)(ObjectType&, const int32_t*)) {
    return [this, valueCount, read](EStreamWideString& arguments, CommandFileContext&) {
      const TypeStatement statement = ReadStatement(arguments, valueCount);
      if (ObjectType* type = GetType(statement.number)) read(*type, statement.values);
    };
  };
  const CommandKeyword keywords[] = {
      {"setobjectmax",
       [this](EStreamWideString& arguments, CommandFileContext& context) {
         Clear();
         InitializeList(context.LimitCount(arguments.GetInteger32(0), kMaxObjectCount));
       }},
      {"setpatternmax",
       [this](EStreamWideString& arguments, CommandFileContext& context) {
         CreateTypes(context.LimitCount(arguments.GetInteger32(0), kMaxObjectCount));
       }},
      {"setbase", perType(12, ReadBase)},
      {"setparam", perType(14, ReadParam)},
      {"settype", perType(17, ReadType)},
      {"setshape", perType(8, ReadShape)},
      {"setetc", perType(6, ReadEtc)},
  };
  CommandFileReader reader(keywords);
  // Type files name the unknown keyword in their message.
  reader.SetUnknownKeywordHandler([](EStreamWideString&, CommandFileContext& context) {
    context.ReportUnknownKeyword(CommandLinePrefix(context.GetPath(), context.GetLine()) +
                    EString::FromUtf8(kLineMark) + context.GetKeyword() +
                    EString::FromUtf8(kNoSuchCommand));
  });
  reader.ReadFile(path);
}
