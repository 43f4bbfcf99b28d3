// Replay files: reading and checking them, feeding their keys, and recording a session.
#include "platform/input/replay.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/ends/errors.h"
#include "platform/input/pc_keys.h"
#include "platform/system/system.h"

namespace platform {

namespace {

// A line that does not say what it should; the parser adds file and line.
struct BadLine {
  // Holds only the reason, without a position, so that KeyFromName, which has no file behind it,
  // can share the same lexer and turn the throw into an empty result.
  std::string message;
};

using keys::kNamedKeys;
using keys::NamedKey;

// Keeps error messages short however long the offending word is: the result has at most 40
// characters, 37 of the text and three dots.
std::string Shorten(std::string_view s) {
  if (s.size() <= 40) return std::string(s);
  return std::string(s.substr(0, 37)) + "...";
}

bool Printable(unsigned char c) { return c >= 32 && c <= 126; }

// Reads the words of one line.
class Lexer {
 public:
  // Keeps only a view, and Word returns views into the same text, so that text must outlive both
  // the lexer and its words.
  explicit Lexer(std::string_view s) : s_(s) {}

  void SkipBlanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  // Unlike AtEnd, a '#' counts as text here: a single key name has no comments, so KeyFromName
  // refuses "Up # x".
  bool Exhausted() {
    SkipBlanks();
    return pos_ >= s_.size();
  }
  // True at the end of the line or at a comment.
  bool AtEnd() {
    // A '#' opens a comment only where a new word could start. Inside a word it is an ordinary
    // character, so a picture may be named a#b without quotes.
    SkipBlanks();
    return pos_ >= s_.size() || s_[pos_] == '#';
  }
  bool AtQuote() {
    SkipBlanks();
    return pos_ < s_.size() && s_[pos_] == '"';
  }
  // A run of characters up to a blank; empty at the end of the line.
  std::string_view Word() {
    SkipBlanks();
    std::size_t start = pos_;
    while (pos_ < s_.size() && s_[pos_] != ' ' && s_[pos_] != '\t') {
      if (!Printable(static_cast<unsigned char>(s_[pos_]))) {
        throw BadLine{"unexpected byte " + Hex(s_[pos_]) + " (only comments may hold other than plain ASCII)"};
      }
      ++pos_;
    }
    return s_.substr(start, pos_ - start);
  }
  // A text in double quotes with \" and \\ as escapes.
  std::string Quoted() {
    SkipBlanks();
    // Steps over the quote without checking it, so callers must have seen AtQuote return true
    // first.
    ++pos_;  // the opening quote
    std::string out;
    for (;;) {
      if (pos_ >= s_.size()) throw BadLine{"unterminated quote"};
      // Taken as unsigned so that bytes from 128 up do not turn negative where char is signed.
      unsigned char c = static_cast<unsigned char>(s_[pos_++]);
      if (c == '"') return out;
      if (c == '\\') {
        if (pos_ >= s_.size()) throw BadLine{"unterminated quote"};
        char e = s_[pos_++];
        if (e != '"' && e != '\\') {
          throw BadLine{std::string("unknown escape \\") + (Printable(static_cast<unsigned char>(e)) ? std::string(1, e) : Hex(e)) +
                        " (a quoted text knows only \\\" and \\\\; use char N for other codes)"};
        }
        out.push_back(e);
        continue;
      }
      // A tab is refused here too, although Parser::Line lets tabs through as blanks between
      // words.
      if (!Printable(c)) {
        throw BadLine{"unexpected byte " + Hex(static_cast<char>(c)) +
                      " in a quoted text (use char N for codes outside 32 to 126)"};
      }
      out.push_back(static_cast<char>(c));
    }
  }

  // Static because Parser::Line needs it without a lexer. The cast keeps a byte such as 0xE9 at
  // two digits; a negative char would be widened to eight.
  static std::string Hex(char c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned char>(c));
    return buf;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

// Reads plain decimal digits; `what` names the number in the messages. The limit is tested after
// each digit, so the value is within `max` before it is multiplied again: with 255 as the limit,
// "256" goes 2, 25, 256 and is refused there.
std::uint64_t Number(std::string_view word, std::uint64_t max, const char* what) {
  if (word.empty()) throw BadLine{std::string("expected ") + what + " at the end of the line"};
  if (word[0] == '-') throw BadLine{std::string(what) + " must not be negative: " + Shorten(word)};
  std::uint64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') throw BadLine{std::string("expected ") + what + ", found \"" + Shorten(word) + "\""};
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > max) throw BadLine{std::string(what) + " " + Shorten(word) + " is too large (at most " + std::to_string(max) + ")"};
  }
  return value;
}

// The key of a `key` event: a name, a quoted character, char N or ext N.
KeyEvent ParseKey(Lexer& lex) {
  // Quotes are tried before Word, which would keep the quote marks as part of the name and would
  // split the space key, written " " in quotes, at its blank.
  if (lex.AtQuote()) {
    std::string text = lex.Quoted();
    if (text.size() != 1) throw BadLine{"a quoted key is one character, found \"" + Shorten(text) + "\""};
    return KeyEvent::Char(static_cast<unsigned char>(text[0]));
  }
  std::string_view name = lex.Word();
  if (name.empty()) throw BadLine{"key needs a key name"};
  if (name == "char" || name == "ext") {
    // The limit of 255 is what makes the narrowing to one byte lossless.
    auto code = static_cast<unsigned char>(Number(lex.Word(), 255, "a character code (0 to 255)"));
    return name == "char" ? KeyEvent::Char(code) : KeyEvent::Ext(code);
  }
  if (name == "Break") return KeyEvent{KeyEvent::kBreak, {}};
  // Names must match exactly, case included: "up" is not a key here.
  for (const NamedKey& k : kNamedKeys) {
    if (name == k.name) return k.extended ? KeyEvent::Ext(k.code) : KeyEvent::Char(k.code);
  }
  // Only capital letters are taken: Ctrl+C gives 'C' - 'A' + 1 = 3. Ctrl+H gives 8, the same key
  // as Backspace, and KeyName writes it back under that name.
  if (name.size() == 6 && name.substr(0, 5) == "Ctrl+" && name[5] >= 'A' && name[5] <= 'Z') {
    return KeyEvent::Char(static_cast<unsigned char>(name[5] - 'A' + 1));
  }
  throw BadLine{"unknown key name \"" + Shorten(name) +
                "\" (names are like Up, Esc, Enter, F1, Ctrl+A, Break, \"a\", char 65, ext 72)"};
}

}  // namespace

// Flattens a key into a kind, a flag and one byte; ReplayEvent::Key builds it up again. Kinds
// other than kText carry no code, so the flag and the byte keep their defaults.
ReplayEvent ReplayEvent::FromKey(const KeyEvent& key, std::uint64_t gap) {
  ReplayEvent e;
  e.gap = gap;
  e.kind = ReplayEvent::kKey;
  e.key_kind = key.kind;
  if (key.kind == KeyEvent::kText) {
    // Up, the text 0 then 72, becomes extended with code 72. A lone character 0 has size 1 and so
    // stays a plain character.
    e.extended = key.text.size() == 2 && key.text[0] == '\0';
    e.code = static_cast<std::uint8_t>(key.text[e.extended ? 1 : 0]);
  }
  return e;
}

namespace {

// Builds the script from lines given in order, then gives it away: Finish moves it out, so it may
// be called once. A BadLine thrown anywhere below Line leaves as a ReplayError with the current
// line number.
class Parser {
 public:
  explicit Parser(std::string name) : name_(std::move(name)) {}

  void Line(std::string_view line) {
    ++line_no_;
    // Files with CR LF line ends are accepted this way. It must come before the check below, which
    // refuses a carriage return anywhere else.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    try {
      // The check covers comments as well, but lets bytes from 128 up through, so a comment may
      // hold accented text; the lexer refuses such bytes elsewhere.
      for (char c : line) {
        auto u = static_cast<unsigned char>(c);
        if ((u < 32 && c != '\t') || u == 127) throw BadLine{"unexpected control byte " + Lexer::Hex(c) + ": this is not a text file"};
      }
      // The header must be the very first line: no blank line or comment may come before it.
      if (line_no_ == 1) {
        Header(line);
        return;
      }
      Event(line);
    } catch (const BadLine& bad) {
      Fail(bad.message);
    }
  }

  ReplayScript Finish() {
    if (line_no_ == 0) {
      line_no_ = 1;
      Fail(std::string("the file is empty; a replay starts with the line \"") + kReplayHeader + "\"");
    }
    return std::move(script_);
  }

  // A line refused before its text is looked at (one too long to keep).
  [[noreturn]] void FailNextLine(const std::string& message) {
    // The refused line never reaches Line, which does the counting, so it is counted here for the
    // message to name the right one.
    ++line_no_;
    Fail(message);
  }

  [[noreturn]] void Fail(const std::string& message) { throw ReplayError(name_, line_no_, message); }

 private:
  void Header(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line == kReplayHeader) return;
    constexpr std::string_view kFormat = "lander-replay ";
    // The right format with another version gets a message of its own: "lander-replay 2" is
    // reported as version "2", not as a foreign file.
    if (line.substr(0, kFormat.size()) == kFormat) {
      throw BadLine{"replay format version \"" + Shorten(line.substr(kFormat.size())) +
                    "\" is not known; this game reads version 1"};
    }
    throw BadLine{std::string("not a replay file: the first line must be \"") + kReplayHeader + "\""};
  }

  void Event(std::string_view line) {
    Lexer lex(line);
    if (lex.AtEnd()) return;  // blank line or comment
    std::uint64_t gap = Number(lex.Word(), kMaxReplayGap, "the number of empty asks before the event");
    std::string_view word = lex.Word();
    if (word == "key") {
      Add(ReplayEvent::FromKey(ParseKey(lex), gap));
    } else if (word == "type") {
      if (!lex.AtQuote()) throw BadLine{"type needs a text in double quotes"};
      std::string text = lex.Quoted();
      if (text.empty()) throw BadLine{"type needs at least one character"};
      // The sum runs over all type events and is tested before the first character of this one is
      // added.
      typed_ += text.size();
      if (typed_ > kMaxReplayTypedKeys) {
        throw BadLine{"too much typed text: more than " + std::to_string(kMaxReplayTypedKeys) +
                      " keys in all the type events together"};
      }
      // Only the first character waits for the gap: 3 type "ab" becomes "a" with gap 3 and "b"
      // with gap 0, which comes at the next ask.
      for (std::size_t i = 0; i < text.size(); ++i) {
        Add(ReplayEvent::FromKey(KeyEvent::Char(static_cast<unsigned char>(text[i])), i == 0 ? gap : 0));
      }
    } else if (word == "shot") {
      std::string file = lex.AtQuote() ? lex.Quoted() : std::string(lex.Word());
      if (file.empty()) throw BadLine{"shot needs a file name"};
      if (script_.shots.size() >= kMaxReplayShots) {
        throw BadLine{"too many pictures (at most " + std::to_string(kMaxReplayShots) + " shot events)"};
      }
      ReplayEvent e;
      e.gap = gap;
      e.kind = ReplayEvent::kShot;
      // The index the name is about to get, so it must be taken before the push_back below.
      e.shot = static_cast<std::uint32_t>(script_.shots.size());
      script_.shots.push_back(std::move(file));
      Add(e);
    } else if (word == "end") {
      ReplayEvent e;
      e.gap = gap;
      e.kind = ReplayEvent::kEnd;
      Add(e);
    } else if (word.empty()) {
      throw BadLine{"an event is missing after the number (key, type, shot or end)"};
    } else {
      throw BadLine{"unknown event \"" + Shorten(word) + "\" (expected key, type, shot or end)"};
    }
    // Catches leftovers on the line: "5 key Up Down" is refused because of "Down".
    if (!lex.AtEnd()) throw BadLine{"unexpected \"" + Shorten(lex.Word()) + "\" after the event"};
  }

  // Every event enters the script through here, so the limits on events and asks hold for all
  // kinds, and for each character of a type event.
  void Add(const ReplayEvent& e) {
    if (script_.events.size() >= kMaxReplayEvents) {
      throw BadLine{"too many events (at most " + std::to_string(kMaxReplayEvents) + ")"};
    }
    asks_ += e.Asks();
    if (asks_ > kMaxReplayAsks) {
      throw BadLine{"the replay runs too long: more than " + std::to_string(kMaxReplayAsks) +
                    " asks of the keyboard in all, gaps and keys together"};
    }
    script_.events.push_back(e);
  }

  std::string name_;
  std::size_t line_no_ = 0;
  std::uint64_t asks_ = 0;  // asks taken by the events so far
  std::size_t typed_ = 0;   // keys of the type events so far
  ReplayScript script_;
};

// The inverse of Lexer::Quoted for printable text. It does not check the characters itself;
// KeyName and Recorder::OnShot do so before calling it.
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

}  // namespace

KeyEvent ReplayEvent::Key() const {
  if (key_kind == KeyEvent::kBreak) return KeyEvent{KeyEvent::kBreak, {}};
  if (key_kind == KeyEvent::kNoText) return KeyEvent{KeyEvent::kNoText, {}};
  return extended ? KeyEvent::Ext(code) : KeyEvent::Char(code);
}

ReplayError::ReplayError(const std::string& file, std::size_t line, const std::string& message)
    : std::runtime_error(line == 0 ? file + ": " + message : file + ":" + std::to_string(line) + ": " + message),
      line_(line) {}

struct ReplayReader::State {
  explicit State(std::string name) : parser(std::move(name)) {}
  Parser parser;
  std::string line;  // the line so far, never longer than kMaxReplayLine
};

ReplayReader::ReplayReader(std::string name) : state_(std::make_unique<State>(std::move(name))) {}
// Defined here, where State is complete, because the unique_ptr has to delete it.
ReplayReader::~ReplayReader() = default;

// The bytes may be cut anywhere. An unfinished line waits in s.line for the rest: "1 key U" and
// then "p" with a newline are read as the one line "1 key Up".
void ReplayReader::Feed(std::string_view bytes) {
  State& s = *state_;
  while (!bytes.empty()) {
    const std::size_t newline = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, newline);
    // Tested before anything is appended, so a huge file without a newline cannot fill the memory.
    if (s.line.size() + piece.size() > kMaxReplayLine) {
      s.parser.FailNextLine("line too long (more than " + std::to_string(kMaxReplayLine) + " characters)");
    }
    if (newline == std::string_view::npos) {
      s.line.append(piece);
      return;
    }
    // A line whole within these bytes is read where it lies.
    if (s.line.empty()) {
      s.parser.Line(piece);
    } else {
      s.line.append(piece);
      s.parser.Line(s.line);
      s.line.clear();
    }
    bytes.remove_prefix(newline + 1);
  }
}

ReplayScript ReplayReader::Finish() {
  State& s = *state_;
  // A last line without a newline still counts. After a final newline nothing is left over, so no
  // extra empty line is parsed.
  if (!s.line.empty()) s.parser.Line(s.line);
  s.line.clear();
  return s.parser.Finish();
}

ReplayScript ParseReplay(std::string_view text, const std::string& name) {
  ReplayReader reader(name);
  reader.Feed(text);
  return reader.Finish();
}

ReplayScript LoadReplay(const std::string& path) {
  std::FILE* f = system::OpenForReading(path);
  if (!f) throw ReplayError(path, 0, std::string("cannot be read: ") + std::strerror(errno));
  ReplayReader reader(path);
  try {
    std::vector<char> block(std::size_t{1} << 16);
    for (;;) {
      const std::size_t n = std::fread(block.data(), 1, block.size(), f);
      reader.Feed(std::string_view(block.data(), n));
      // A short read means the end or an error. The error is asked for first, so that a file that
      // fails halfway is not taken for a complete, shorter replay.
      if (n < block.size()) {
        if (std::ferror(f)) throw ReplayError(path, 0, std::string("cannot be read: ") + std::strerror(errno));
        if (std::feof(f)) break;
      }
    }
  } catch (...) {
    // Feed throws on a bad line, so the file has to be closed on that way out too.
    std::fclose(f);
    throw;
  }
  std::fclose(f);
  // The last line may still be refused here; the file is already closed by then.
  return reader.Finish();
}

// Gives the spelling that ParseKey reads back as the same key, or nothing for a key without text
// or with a text of any other shape.
std::optional<std::string> KeyName(const KeyEvent& key) {
  if (key.kind == KeyEvent::kBreak) return "Break";
  if (key.kind != KeyEvent::kText) return std::nullopt;
  const std::string& t = key.text;
  bool extended = t.size() == 2 && t[0] == '\0';
  if (t.size() != 1 && !extended) return std::nullopt;
  auto code = static_cast<std::uint8_t>(t[extended ? 1 : 0]);
  for (const NamedKey& k : kNamedKeys) {
    // The flag must match as well as the code: 72 is Up when extended, but the letter "H" as a
    // character.
    if (k.extended == extended && k.code == code) return std::string(k.name);
  }
  if (extended) return "ext " + std::to_string(code);
  // Comes after the table, so 13 is already Enter. Of the rest, 3 gives Ctrl+C, 97 gives "a" in
  // quotes and 130 gives char 130.
  if (code >= 1 && code <= 26) return std::string("Ctrl+") + static_cast<char>('A' + code - 1);
  if (Printable(code)) return Quote(t);
  return "char " + std::to_string(code);
}

std::optional<KeyEvent> KeyFromName(std::string_view name) {
  try {
    Lexer lex(name);
    KeyEvent key = ParseKey(lex);
    if (!lex.Exhausted()) return std::nullopt;
    return key;
  } catch (const BadLine&) {
    return std::nullopt;
  }
}

// A script that runs out without an end event stops the program just as that event would.
void ReplaySource::UsedUp(Keyboard&) { throw ProgramExit{0}; }

void ReplaySource::OnAsk(Keyboard& keyboard, AskFor) {
  // Only the replay's own keys count.
  if (!keep_queued_keys_) keyboard.Discard();
  for (;;) {
    if (next_ >= script_.events.size()) return UsedUp(keyboard);
    const ReplayEvent& e = script_.events[next_];
    // With gap 2 the first two asks get nothing and the third gets the event. Recorder counts its
    // gaps the same way, which keeps a replay in step with its record.
    if (waited_ < e.gap) {
      ++waited_;
      return;
    }
    waited_ = 0;
    ++next_;
    switch (e.kind) {
      case ReplayEvent::kShot:
        keyboard.ReplayShot(script_.shots[e.shot]);
        continue;  // a picture uses no ask: the next event may come at this one
      case ReplayEvent::kEnd:
        throw ProgramExit{0};
      case ReplayEvent::kKey:
        keyboard.Push(e.Key());
        // At most one key is pushed for an ask; the next event waits for the next ask, even with
        // gap 0.
        return;
    }
  }
}

Recorder::Recorder(std::FILE* out, std::string name) : out_(out, "record", std::move(name)) {
  Write(kReplayHeader);
}

// An ask that took no key, or one KeyName has no name for, only lengthens the gap. Two such asks
// and then Up are written as "2 key Up".
void Recorder::OnAsk(const std::optional<KeyEvent>& taken) {
  ++asks_;
  std::optional<std::string> name;
  if (taken) name = KeyName(*taken);
  if (!name) {
    ++gap_;
    return;
  }
  Write(std::to_string(gap_) + " key " + *name);
  gap_ = 0;
}

void Recorder::OnShot(const std::string& path) {
  // The player's pictures go to their pictures folder; the record's shot
  // names only the file, so that its replay writes a new picture in the
  // folder it is played in (a replay's shots stay there).
  const std::size_t slash = path.find_last_of(system::kFolderSeparators);
  const std::string file = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // A blank would end the word when the replay is read, and a leading quote mark would start a
  // quoted text, so such names are written in quotes.
  bool plain = !file.empty() && file[0] != '#' && file[0] != '"';
  for (char c : file) {
    auto u = static_cast<unsigned char>(c);
    // The gap is left as it is, so the empty asks counted so far go to the next line written and
    // the timing holds.
    if (!Printable(u)) return;  // a name a replay could not hold: not recorded
    if (c == ' ') plain = false;
  }
  Write(std::to_string(gap_) + " shot " + (plain ? file : Quote(file)));
  // The shot's gap has been waited out and the shot itself uses no ask, so a key taken at the very
  // next ask is written with gap 0.
  gap_ = 0;
}

void Recorder::Finish() {
  if (finished_) return;
  // Set before the write, so that a further call after a failed write does not try a second end
  // line.
  finished_ = true;
  // The end line carries the empty asks since the last event, so the replay runs as long as the
  // session did.
  Write(std::to_string(gap_) + " end");
}

void Recorder::Write(const std::string& line) {
  // Whole lines only: a record cut inside a line would not replay at all.
  out_.Write(line + "\n");
}

}  // namespace platform
