/*
 * Reads command files statement by statement and routes their problems either to message boxes or
 * to an installed CommandDiagnostics. ReadFile loads the text (reporting a file that fails to open
 * and reading empty text instead), and ReadText gathers each statement, checks the "#keyword:"
 * shape, looks the keyword up in the span table and calls its handler with the statement stream
 * positioned after ":". CommandFileContext carries the path, line counter, lower-cased keyword,
 * token-start map and error count shared by the loop and the handlers. Its error calls go to
 * gDiagnostics when one is set, otherwise to boxes capped at kShownErrorsPerFile. Shape and
 * unread-text checks run only while diagnostics are installed.
 */
#include "engine/core/command_file.h"

#include "engine/core/file_object.h"
#include "platform/codepage.h"
#include "platform/message_box.h"

namespace {

constexpr char16_t kCr = 13;
constexpr char16_t kLf = 10;

// Message texts, converted to the ANSI code page when shown.
constexpr std::string_view kSyntaxErrorCaption = "文法エラー";
constexpr std::string_view kErrorCaption = "エラー";
constexpr std::string_view kCouldNotOpen = "を開けませんでした。";
constexpr std::string_view kLineOnly = "行目";
constexpr std::string_view kNoSuchCommand = "行目 そんなコマンドないです";
constexpr std::string_view kTooManyEntries = "行目 設定数を超えました";
constexpr std::string_view kMoreErrorsBefore = "  ほかに ";
constexpr std::string_view kMoreErrorsAfter = " 件のエラーがありました";



// Not owned here. Null means the game's own message boxes are used; every report path checks this
// pointer first.
CommandDiagnostics* gDiagnostics = nullptr;

}  // namespace

// The previous pointer is returned so a caller can put it back when its check is over.
CommandDiagnostics* SetCommandDiagnostics(CommandDiagnostics* diagnostics) {
  CommandDiagnostics* before = gDiagnostics;
  gDiagnostics = diagnostics;
  return before;
}

CommandDiagnostics* GetCommandDiagnostics() { return gDiagnostics; }

std::string JoinText(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text.append(part);
  return text;
}

CommandPosition TextPosition(const EWideString& text, uint32_t offset) {
  CommandPosition at;
  for (uint32_t i = 0; i < offset && i < text.GetLength(); ++i) {
    const char16_t c = text.GetAt(i);
    if (c != kCr && c != kLf) {
      ++at.column;
      continue;
    }
    // A pair CR LF or LF CR is one line break.
    const char16_t next = text.GetAt(i + 1);
    // The partner is only consumed when it lies before offset. Two equal breaks in a row, such as
    // CR CR, count as two lines.
    if (i + 1 < offset && (next == kCr || next == kLf) && next != c) ++i;
    ++at.line;
    at.column = 1;
  }
  return at;
}

void ShowSyntaxError(const EString& text) {
  EString caption = EString::FromUtf8(kSyntaxErrorCaption);
  platform::ShowMessageBox(text.GetText(), caption.GetText(),
                           platform::kMbOk | platform::kMbIconError);
}

// The line number comes from ReadText's counter, which counts CRs as well as statements, so it is
// not always the text line.
EString CommandLinePrefix(const EString& path, uint32_t line) {
  return path + "  " + EString::FromHex(line, 0);
}

void ShowOpenFailure(const char* path) {
  if (gDiagnostics != nullptr) {
    gDiagnostics->ReportMissing(path);
    return;
  }
  EString text = EString(path) + EString::FromUtf8(kCouldNotOpen);
  EString caption = EString::FromUtf8(kErrorCaption);
  platform::ShowMessageBox(text.GetText(), caption.GetText(),
                           platform::kMbOk | platform::kMbIconError);
}

// Finds the last token starting at or before the offset and adds the distance into that token.
// Example: starts (0,10), (1,12), (5,20) with offset 3 give 12 + 2 = 14. This mapping holds
// because white space lies only between tokens.
CommandPosition CommandFileContext::PositionOf(uint32_t statementOffset) const {
  uint32_t fileOffset = 0;
  for (const auto& [inStatement, inFile] : tokenStarts_) {
    if (inStatement > statementOffset) break;
    fileOffset = inFile + (statementOffset - inStatement);
  }
  return TextPosition(text_, fileOffset);
}

void CommandFileContext::ReportSurplus() {
  ReportSurplus("more entries than the count set before allows; this one is ignored");
}

void CommandFileContext::ReportSurplus(std::string_view english) {
  ReportLineError(kTooManyEntries, english);
}

void CommandFileContext::ReportUnknownKeyword(const EString& text) {
  ShowError(text, JoinText({"unknown keyword '", platform::AnsiToUtf8(keyword_.GetText()),
                            "'; the statement is ignored"}));
}

void CommandFileContext::ReportLineError(std::string_view suffixUtf8, std::string_view english) {
  ShowError(CommandLinePrefix(path_, line_) + EString::FromUtf8(suffixUtf8), english);
}

// errors_ grows in both modes. In diagnostics mode the given text is dropped and the statement's
// own position is reported.
void CommandFileContext::ShowError(const EString& text, std::string_view english) {
  if (gDiagnostics != nullptr) {
    ++errors_;
    gDiagnostics->Report(path_, GetStatementPosition(), english);
    return;
  }
  // A file that repeats one mistake many thousand times must not ask for
  // as many boxes to be closed.
  if (errors_++ < kShownErrorsPerFile) ShowSyntaxError(text);
}

// Example: LimitCount(30, 20) reports a surplus and returns 20. LimitCount(-5, 20) returns 0
// without a report.
int32_t CommandFileContext::LimitCount(int32_t count, int32_t limit) {
  if (count < 0) return 0;
  if (count <= limit) return count;
  ReportSurplus();
  return limit;
}

void CommandFileReader::ReadFile(const char* path) {
  ERawFile file;
  EStreamWideString text;
  // A nonzero return from Open is taken as failure. The empty text still goes through ReadText,
  // which then finds no statements.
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
    // up to ";", the end of the text or a "//" comment. Where each token
    // starts in the file is kept for diagnostics.
    EStreamWideString statement;
    // Cleared for every statement, so PositionOf maps offsets of the current statement only.
    context.tokenStarts_.clear();
    bool cutByComment = false;
    for (;;) {
      text.SkipSpace();
      const uint32_t start = text.GetPosition();
      EWideString token = text.GetToken();
      if (token.Compare(u"//") == 0) {
        // A "//" with nothing gathered before it is a plain comment and is not flagged.
        cutByComment = !statement.IsEmpty();
        break;
      }
      context.tokenStarts_.emplace_back(statement.GetLength(), start);
      statement += token;
      if (text.SkipOneOf(u";") != 0 || text.IsAtEnd()) break;
    }

    // The gathered statement is re-read from its start. An empty first token or "//" marks a blank
    // or comment line: the rest of that line is skipped, and a true return from SkipLine ends the
    // reading.
    EWideString first = statement.GetToken();
    if (first.IsEmpty() || first.Compare(u"//") == 0) {
      if (text.SkipLine()) break;
      ++line;
      continue;
    }
    context.line_ = line;
    if (gDiagnostics != nullptr) ReportShape(context, first, cutByComment);
    // A statement that does not start with "#" is dropped without skipping its line, and reading
    // goes on with the next statement.
    if (first.Compare(u"#") != 0) continue;  // not a command: ignored

    // The keyword is lower-cased so that Find's exact compare matches the table's lower-case
    // entries.
    context.keyword_ = EString(statement.GetToken());
    context.keyword_.MakeLower();
    const CommandKeyword* entry = Find(context.keyword_);
    // The position is kept so MissingColonText can re-read whatever stood where ":" was expected.
    const uint32_t colon = statement.GetPosition();
    if (statement.GetToken().Compare(u":") != 0) {
      context.ReportLineError(kLineOnly, MissingColonText(context, statement, colon));
      continue;
    }
    // When an unknown-keyword handler is set, it replaces the common error for keywords missing
    // from the table.
    if (!entry && !unknown_) {
      context.ReportLineError(kNoSuchCommand, UnknownKeywordText(context.keyword_));
      continue;
    }
    // ReportUnread runs only if the handler reported nothing, so a statement gets no second
    // complaint.
    const uint32_t errorsBefore = context.errors_;
    if (gDiagnostics != nullptr) gDiagnostics->OnStatement(statement, context);
    // A table entry with a null handler accepts the statement and reads nothing from it.
    if (!entry)
      unknown_(statement, context);
    else if (entry->handler)
      entry->handler(statement, context);
    if (gDiagnostics != nullptr && context.errors_ == errorsBefore) ReportUnread(context, statement);
    if (context.IsStopped()) break;
  }
  // Example: 25 errors give 20 boxes, followed by one box naming the other 5.
  if (context.errors_ > CommandFileContext::kShownErrorsPerFile && gDiagnostics == nullptr) {
    ShowSyntaxError(pathText + EString::FromUtf8(kMoreErrorsBefore) +
                    EString::FromDecimal(static_cast<int32_t>(
                        context.errors_ - CommandFileContext::kShownErrorsPerFile)) +
                    EString::FromUtf8(kMoreErrorsAfter));
  }
}

// Statements the game reads without a word about them: one that does not
// start with "#", and one whose ";" is missing before a "//" comment (the
// rest of that comment line then starts the next statement).
void CommandFileReader::ReportShape(CommandFileContext& context, const EWideString& first,
                                    bool cutByComment) {
  if (first.Compare(u"#") != 0) {
    gDiagnostics->Report(context.path_, context.GetStatementPosition(),
                         JoinText({"statement ignored: '", platform::WideToUtf8(first.GetView()),
                                   "' where '#keyword:arguments;' was expected"}));
  } else if (cutByComment) {
    gDiagnostics->Report(context.path_, context.GetStatementPosition(),
                         "missing ';' before the '//' comment; the rest of the comment is read as "
                         "the next statement");
  }
}

std::string CommandFileReader::UnknownKeywordText(const EString& keyword) const {
  std::string text =
      JoinText({"unknown keyword '", platform::AnsiToUtf8(keyword.GetText()), "'; expected one of:"});
  // Every table keyword is listed in table order.
  for (const CommandKeyword& entry : keywords_) text.append(" ").append(entry.keyword);
  return text;
}

std::string CommandFileReader::MissingColonText(const CommandFileContext& context,
                                                EStreamWideString& statement, uint32_t colon) {
  // This moves the statement stream. The caller skips the statement afterwards, so that stream is
  // not read again.
  statement.SetPosition(colon);
  const EWideString found = statement.GetToken();
  const std::string what = found.IsEmpty()
                               ? std::string("the end of the statement")
                               : JoinText({"'", platform::WideToUtf8(found.GetView()), "'"});
  return JoinText({"expected ':' after '#", platform::AnsiToUtf8(context.keyword_.GetText()),
                   "', found ", what});
}

// Text after the arguments a handler read is dropped by the game.
void CommandFileReader::ReportUnread(const CommandFileContext& context, EStreamWideString& arguments) {
  // Nothing is reported when SkipSpace returns nonzero. Otherwise everything from the current
  // position to the end of the statement counts as the unread rest.
  if (arguments.SkipSpace() != 0) return;
  const uint32_t start = arguments.GetPosition();
  const std::u16string_view rest(arguments.GetText() + start, arguments.GetLength() - start);
  // PositionOf turns the statement offset back into the real file line and column.
  gDiagnostics->Report(context.path_, context.PositionOf(start),
                       JoinText({"unused text '", platform::WideToUtf8(rest),
                                 "' after the arguments of '#",
                                 platform::AnsiToUtf8(context.keyword_.GetText()),
                                 "'; the game ignores it"}));
}

const CommandKeyword* CommandFileReader::Find(const EString& keyword) const {
  // Linear search: with duplicate keywords the first entry in the table wins.
  for (const CommandKeyword& entry : keywords_)
    if (keyword.Compare(entry.keyword) == 0) return &entry;
  return nullptr;
}
