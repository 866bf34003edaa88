/*
 * Turns event script text into statements, one per call. A fixed keyword table gives each
 * lowercased keyword its command and the number of integer arguments it reads. ReadNext skips "//"
 * lines and returns a statement with command None for anything it cannot use, so the caller keeps
 * reading. Diagnostics go to the command diagnostics hook when one is set; without it, only an
 * unknown keyword or a missing ":" shows a box, and other ignored text passes silently.
 */
#include "game/events/event_script.h"

#include <string_view>

#include "engine/core/command_file.h"
#include "engine/core/file_object.h"
#include "platform/codepage.h"
#include "platform/message_box.h"

namespace {

constexpr char16_t kCr = 13;
constexpr char16_t kLf = 10;
constexpr char16_t kBackslash = u'\\';
constexpr char16_t kEndOfStatement = u';';

constexpr std::string_view kUnknownCaption = "そんなコマンドありません";

// count: integer arguments; 0 takes the raw text instead.
struct EventKeyword {
  const char* keyword;
  EventCommand command;
  int count;
};

// Matched by exact comparison with the lowercased keyword, so objectmove and objectmoveslow never
// mix; no count exceeds kEventArgumentMax.
constexpr EventKeyword kKeywords[] = {
    {"waittime", EventCommand::WaitTime, 1},
    {"waitinput", EventCommand::WaitInput, 0},
    {"endscript", EventCommand::EndScript, 0},
    {"message", EventCommand::Message, 0},
    {"settextspeed", EventCommand::SetTextSpeed, 1},
    {"settextspace", EventCommand::SetTextSpace, 4},
    {"setfontcolor", EventCommand::SetFontColor, 1},
    {"setfontsize", EventCommand::SetFontSize, 1},
    {"setstyleitalic", EventCommand::SetStyleItalic, 1},
    {"setstylebold", EventCommand::SetStyleBold, 1},
    {"objectcreate", EventCommand::ObjectCreate, 4},
    {"objectchannel", EventCommand::ObjectChannel, 2},
    {"objectpriority", EventCommand::ObjectPriority, 2},
    {"objectmove", EventCommand::ObjectMove, 4},
    {"objectmoveslow", EventCommand::ObjectMoveSlow, 4},
    {"objectdelete", EventCommand::ObjectDelete, 1},
    {"playbgm", EventCommand::PlayBgm, 1},
    {"stopbgm", EventCommand::StopBgm, 1},
    {"playsound", EventCommand::PlaySound, 1},
    {"stopsound", EventCommand::StopSound, 1},
    {"setvolume", EventCommand::SetVolume, 2},
    {"setvolumechange", EventCommand::SetVolumeChange, 3},
    {"setobjectmax", EventCommand::SetObjectMax, 1},
    {"setnextscene", EventCommand::SetNextScene, 1},
    {"skipclearapplica", EventCommand::SkipClearApplica, 0},
    {"skipclearreminisce", EventCommand::SkipClearReminisce, 0},
    {"clearapplica", EventCommand::ClearApplica, 0},
    {"clearreminisce", EventCommand::ClearReminisce, 0},
};

const EventKeyword* FindKeyword(const EString& keyword) {
  for (const EventKeyword& entry : kKeywords)
    if (keyword.Compare(entry.keyword) == 0) return &entry;
  return nullptr;
}

}  // namespace

void ReportUnknownEventCommand(const EString& keyword) {
  // ReadNext has already lowercased the keyword, so the box shows it in lower case.
  const EString text = EString("Command = ") + keyword;
  const EString caption = EString::FromUtf8(kUnknownCaption);
  platform::ShowMessageBox(text.GetText(), caption.GetText(), platform::kMbOk);
}

int CEventScript::Load(const char* path) {
  // Kept for the diagnostics that ReadNext reports.
  path_ = path;
  ERawFile file;
  if (file.Open(path, kFileOpenData) != 0) {
    ShowOpenFailure(path);
    // An empty text makes ReadNext return false at once, so an event whose script cannot be opened
    // runs no statements.
    text_.Clear();
    return 1;
  }
  Load(file);
  return 0;
}

void CEventScript::Load(YAMFileObject& file) {
  // path_ is left as it was, so diagnostics name the path last given to the other overload.
  text_.Clear();
  text_.LoadAnsiText(&file);
}

bool CEventScript::ReadNext(EventStatement& statement) {
  // Every return of true without a matched command leaves None, which Execute ignores.
  statement.command = EventCommand::None;
  for (;;) {
    text_.SkipSpace();
    // Taken after the spaces, so a diagnostic points at the statement's first token.
    statement.start = text_.GetPosition();
    const EWideString first = text_.GetToken();
    // An empty token is the only end: a script without endscript simply stops when its text runs
    // out.
    if (first.IsEmpty()) return false;
    if (first.Compare(u"//") == 0) {
      text_.SkipLine();
      continue;
    }
    if (first.Compare(u"#") != 0) {
      ReportIgnored(statement.start, "statement ignored: it does not start with '#'");
      ReadRawText(nullptr);  // not a command: ignored up to its ";"
      return true;
    }
    EString keyword(text_.GetToken());
    keyword.MakeLower();
    const EventKeyword* entry = FindKeyword(keyword);
    // With no entry, the short circuit leaves the ":" token unread; either way, ReadRawText then
    // skips everything up to the ";".
    if (entry == nullptr || text_.GetToken().Compare(u":") != 0) {
      ReportIgnored(statement.start,
                    JoinText({entry == nullptr ? "unknown keyword '" : "expected ':' after '#",
                              platform::AnsiToUtf8(keyword.GetText()),
                              "'; the statement is ignored"}));
      if (GetCommandDiagnostics() == nullptr) ReportUnknownEventCommand(keyword);
      ReadRawText(nullptr);
      return true;
    }
    statement.command = entry->command;
    // Cleared for every matched command, so a reused statement never carries an earlier message.
    statement.text.Assign(u"");
    if (entry->count == 0) {
      ReadRawText(&statement.text);
      return true;
    }
    // Unused argument slots read as 0: "#objectdelete:3;" gives {3, 0, 0, 0}. Commands without
    // integers keep the earlier values, and none of them reads arguments.
    for (int i = 0; i < kEventArgumentMax; ++i) statement.arguments[i] = 0;
    for (int i = 0; i < entry->count; ++i) {
      // One "," is skipped before each argument after the first: "#setvolume:2,80;" reads 2 and
      // 80.
      if (i > 0) text_.SkipOneOf(u",");
      statement.arguments[i] = text_.GetInteger32(0);
    }
    ReportUnusedText();
    ReadRawText(nullptr);  // whatever follows the last argument
    return true;
  }
}

void CEventScript::ReportIgnored(uint32_t at, std::string_view what) {
  if (CommandDiagnostics* diagnostics = GetCommandDiagnostics())
    diagnostics->Report(path_, PositionOf(at), what);
}

void CEventScript::ReportUnusedText() {
  CommandDiagnostics* diagnostics = GetCommandDiagnostics();
  if (diagnostics == nullptr) return;
  const uint32_t start = text_.GetPosition();
  std::u16string rest;
  // Looks ahead without moving the position. Spaces and control characters (codes up to 32) are
  // left out, so only visible text is reported.
  for (uint32_t i = start; i < text_.GetLength() && text_.GetAt(i) != kEndOfStatement; ++i)
    if (text_.GetAt(i) > 32) rest += text_.GetAt(i);
  if (!rest.empty())
    diagnostics->Report(path_, PositionOf(start),
                        JoinText({"unused text '", platform::WideToUtf8(rest),
                                  "' after the arguments; the game ignores it"}));
}

// Takes the text up to the next ";" (consumed) or the end. The file's own
// line ends are dropped; a backslash and "n" become a line break.
void CEventScript::ReadRawText(EWideString* into) {
  // A missing ";" takes the text to the end of the script, and the next ReadNext then returns
  // false.
  while (!text_.IsAtEnd()) {
    const char16_t c = text_.Peek();
    text_.SetPosition(text_.GetPosition() + 1);
    if (c == kEndOfStatement) return;
    if (into == nullptr || c == kCr || c == kLf) continue;
    // A backslash before any other character is kept as it is. "Hi\nthere;" gives "Hi", a line
    // break and "there"; a ";" always ends the text, so a message cannot contain one.
    if (c == kBackslash && text_.Peek() == u'n') {
      text_.SetPosition(text_.GetPosition() + 1);
      const char16_t lineBreak = kLf;
      into->Append(&lineBreak, 1);
      continue;
    }
    into->Append(&c, 1);
  }
}
