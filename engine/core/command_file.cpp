#include "engine/core/command_file.h"

#include "engine/core/file_object.h"
#include "platform/message_box.h"

namespace {

constexpr char16_t kCr = 13;

// Message texts, converted to the ANSI code page when shown.
constexpr std::string_view kSyntaxErrorCaption = "文法エラー";
constexpr std::string_view kErrorCaption = "エラー";
constexpr std::string_view kCouldNotOpen = "を開けませんでした。";
constexpr std::string_view kLineOnly = "行目";
constexpr std::string_view kNoSuchCommand = "行目 そんなコマンドないです";
constexpr std::string_view kTooManyEntries = "行目 設定数を超えました";
constexpr std::string_view kMoreErrorsBefore = "  ほかに ";
constexpr std::string_view kMoreErrorsAfter = " 件のエラーがありました";

}  // namespace

void ShowSyntaxError(const EString& text) {
  EString caption = EString::FromUtf8(kSyntaxErrorCaption);
  platform::ShowMessageBox(text.GetText(), caption.GetText(),
                           platform::kMbOk | platform::kMbIconError);
}

EString CommandLinePrefix(const EString& path, uint32_t line) {
  return path + "  " + EString::FromHex(line, 0);
}

void ShowOpenFailure(const char* path) {
  EString text = EString(path) + EString::FromUtf8(kCouldNotOpen);
  EString caption = EString::FromUtf8(kErrorCaption);
  platform::ShowMessageBox(text.GetText(), caption.GetText(),
                           platform::kMbOk | platform::kMbIconError);
}

void CommandFileContext::ReportSurplus() { ReportLineError(kTooManyEntries); }

void CommandFileContext::ReportLineError(std::string_view suffixUtf8) {
  ShowError(CommandLinePrefix(path_, line_) + EString::FromUtf8(suffixUtf8));
}

void CommandFileContext::ShowError(const EString& text) {
  // A file that repeats one mistake many thousand times must not ask for
  // as many boxes to be closed.
  if (errors_++ < kShownErrorsPerFile) ShowSyntaxError(text);
}

int32_t CommandFileContext::LimitCount(int32_t count, int32_t limit) {
  if (count < 0) return 0;
  if (count <= limit) return count;
  ReportSurplus();
  return limit;
}

void CommandFileReader::ReadFile(const char* path) {
  ERawFile file;
  EStreamWideString text;
  if (file.Open(path, kFileOpenData) != 0)
    ShowOpenFailure(path);
  else
    text.LoadAnsiText(&file);
  ReadText(text, path);
}

void CommandFileReader::ReadFile(YAMFileObject& file, const char* path) {
  EStreamWideString text;
  text.LoadAnsiText(&file);
  ReadText(text, path);
}

void CommandFileReader::ReadText(EStreamWideString& text, const char* path) {
  EString pathText(path);
  CommandFileContext context(pathText, text);
  uint32_t line = 0;
  for (;;) {
    // Every statement counts one, and every CR found in front of it one
    // more: with CR LF line ends the statement on line k counts 2k - 1.
    ++line;
    while (text.Peek() == kCr) {
      text.SkipLine();
      ++line;
    }

    // Gather the statement's tokens without the white space between them,
    // up to ";", the end of the text or a "//" comment.
    EStreamWideString statement;
    for (EWideString token = text.GetToken(); token.Compare(u"//") != 0; token = text.GetToken()) {
      statement += token;
      if (text.SkipOneOf(u";") != 0 || text.IsAtEnd()) break;
    }

    EWideString first = statement.GetToken();
    if (first.IsEmpty() || first.Compare(u"//") == 0) {
      if (text.SkipLine()) break;
      ++line;
      continue;
    }
    if (first.Compare(u"#") != 0) continue;  // not a command: ignored

    context.line_ = line;
    context.keyword_ = EString(statement.GetToken());
    context.keyword_.MakeLower();
    const CommandKeyword* entry = Find(context.keyword_);
    if (statement.GetToken().Compare(u":") != 0) {
      context.ReportLineError(kLineOnly);
    } else if (!entry) {
      if (unknown_)
        unknown_(statement, context);
      else
        context.ReportLineError(kNoSuchCommand);
    } else if (entry->handler) {
      entry->handler(statement, context);
    }
    if (context.IsStopped()) break;
  }
  if (context.errors_ > CommandFileContext::kShownErrorsPerFile) {
    ShowSyntaxError(pathText + EString::FromUtf8(kMoreErrorsBefore) +
                    EString::FromDecimal(static_cast<int32_t>(
                        context.errors_ - CommandFileContext::kShownErrorsPerFile)) +
                    EString::FromUtf8(kMoreErrorsAfter));
  }
}

const CommandKeyword* CommandFileReader::Find(const EString& keyword) const {
  for (const CommandKeyword& entry : keywords_)
    if (keyword.Compare(entry.keyword) == 0) return &entry;
  return nullptr;
}
