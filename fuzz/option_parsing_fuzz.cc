// Fuzz target for option parsing: ParseOptions in-process on command-line elements, BOXGRID,
// OQ, PATH, an init file and an input file all drawn from the data, in a private folder.
// A run either returns with settings that every later step can rely on, or ends with the
// status and last line of its error path; and it never creates or changes a file.
#include <dirent.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_sink.h"
#include "common/console.h"
#include "common/early_end.h"
#include "common/file_spec.h"
#include "common/keyboard.h"
#include "common/platform_services.h"
#include "common/strings.h"
#include "common/test_dir.h"
#include "formatter/options.h"
#include "formatter/run_context.h"
#include "formatter/syntax_help.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

const std::string& Sandbox() {
  static common::TestDir dir;
  return dir.Path();
}

// Texts that would lead the run out of the sandbox: "..", and "/" followed by the name of
// any entry of the root directory.
const std::vector<std::string>& OutsideNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> found = {".."};
    for (const fs::directory_entry& entry : fs::directory_iterator("/")) {
      found.push_back("/" + entry.path().filename().string());
    }
    return found;
  }();
  return names;
}

// The files of the sandbox, by name, with their contents.
std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Sandbox())) {
    std::string content;
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    files[entry.path().string()] = content;
  }
  return files;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

void CheckSettings(const formatter::RunContext& ctx, const std::string& shown) {
  const formatter::Settings& s = ctx.settings;
  FUZZ_CHECK(s.columnCount >= 0 && s.columnCount <= 20, shown);
  FUZZ_CHECK(s.columnCount > 0 || s.tableMarkupSeen || s.inputForm != formatter::InputForm::LINES,
             shown);
  FUZZ_CHECK(s.width >= -32768 && s.width <= 32767, shown);
  FUZZ_CHECK(s.pageWidth >= s.width && s.pageWidth <= 32767, shown);
  FUZZ_CHECK(s.pageLength >= 0 && s.pageLength <= 32767, shown);
  FUZZ_CHECK(s.buffer >= 0 && s.buffer <= 32767, shown);
  static const std::map<std::string, int> kStarts = {{"T", 1},  {"TV", 1},  {"S", 6},  {"SV", 6},
                                                     {"D", 11}, {"DV", 11}, {"B", 16}, {"N", 16}};
  FUZZ_CHECK(kStarts.count(s.border) == 1 && kStarts.at(s.border) == s.borderSetStart, shown);
  for (int align : {s.alignDefault, s.alignHeader, s.alignStub}) {
    FUZZ_CHECK(align >= formatter::ALIGN_LEFT && align <= formatter::ALIGN_RIGHT, shown);
  }
  FUZZ_CHECK(
      (s.alignNumeric >= formatter::ALIGN_LEFT && s.alignNumeric <= formatter::ALIGN_RIGHT) ||
          s.alignNumeric == formatter::ALIGN_DECIMAL,
      shown);
  FUZZ_CHECK(s.rule != std::string(1, '\0'), shown + "\nthe rule is still unset");
  // Every adjustment item holds a 16-bit number, as the layout expects.
  std::string_view rest = s.columnAdjust;
  while (!rest.empty()) {
    FUZZ_CHECK(rest.front() == '+' || rest.front() == '-' || rest.front() == '@', shown);
    rest.remove_prefix(1);
    std::size_t next = rest.empty() ? std::string_view::npos : rest.find_first_of("+-@", 1);
    long long value = common::NumberValue(rest.substr(0, next));
    FUZZ_CHECK(value >= -32768 && value <= 32767, shown);
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
  }
  FUZZ_CHECK(s.outputExtension.find('/') == std::string::npos, shown);
  // "-" is standard input, here /dev/null.
  const bool fromStdin = s.inputFile == "-";
  FUZZ_CHECK(fromStdin || (!s.inputFile.empty() && s.inputFile.front() == '/'), shown);
  FUZZ_CHECK(fromStdin || common::FileExists(s.inputFile), shown + "\nthe input does not exist");
  // An output name that the normaliser refuses (a control byte in it) is left empty; the
  // output cannot be created then, which the scan reports.
  FUZZ_CHECK(s.outputFile.empty() || s.outputFile == "-" || s.outputFile.front() == '/', shown);
  FUZZ_CHECK(!formatter::SameFile(s.inputFile, s.outputFile), shown + "\ninput is output");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string whole(reinterpret_cast<const char*>(data), size);
  // The code table writes to the terminal, and some names lead out of the sandbox.
  const std::string upper = common::UpperCase(whole);
  if (upper.find("/?&H") != std::string::npos || upper.find("--HELP=CODES") != std::string::npos)
    return 0;
  for (const std::string& outside : OutsideNames()) {
    if (whole.find(outside) != std::string::npos) return 0;
  }

  FuzzedDataProvider in(data, size);
  std::vector<std::string> args(in.ConsumeIntegralInRange(0, 24));
  for (std::string& arg : args) arg = in.ConsumeRandomLengthString(40);
  std::map<std::string, std::string> env;
  for (const char* name : {"BOXGRID", "OQ", "PATH"}) {
    if (in.ConsumeBool()) env[name] = in.ConsumeRandomLengthString(80);
  }
  const bool initFile = in.ConsumeBool();
  const std::string initText = initFile ? in.ConsumeRandomLengthString(400) : std::string();
  const std::string inputText = in.ConsumeRemainingBytesAsString();

  // "-" names standard input: an empty one, so that no run waits for it.
  static const bool stdinEmpty = ::freopen("/dev/null", "r", stdin) != nullptr;
  FUZZ_CHECK(stdinEmpty, "standard input not on /dev/null");
  fuzz::ScopedCurrentDirectory inside(Sandbox());
  const std::string dir = Sandbox();
  fs::create_directories(dir + "/d");
  WriteFile(dir + "/in.txt", inputText);
  if (initFile) {
    WriteFile(dir + "/BOXGRID.INI", initText);
  } else {
    fs::remove(dir + "/BOXGRID.INI");
  }
  const std::map<std::string, std::string> before = Snapshot();

  common::StringSink consoleText;
  common::Console console(consoleText, common::ConsoleMode{});
  common::NoKeyboard keyboard;
  formatter::RunContext ctx(console, keyboard);
  ctx.args = args;
  ctx.programPath = dir + "/boxgrid";
  ctx.getEnv = [&env](const std::string& name) -> std::optional<std::string> {
    auto found = env.find(name);
    if (found == env.end()) return std::nullopt;
    return found->second;
  };

  int status = 0;
  try {
    formatter::ParseOptions(ctx);
  } catch (const common::RunEnd& end) {
    status = end.status;
  }

  const std::string& said = consoleText.text;
  std::string shown = "status " + std::to_string(status) + "\nargs:";
  for (const std::string& arg : args) shown += " " + fuzz::Escaped(arg, 60);
  for (const auto& [name, value] : env) shown += "\n" + name + "=" + fuzz::Escaped(value, 100);
  shown += "\ninit file " + (initFile ? fuzz::Escaped(initText, 200) : std::string("(none)"));
  shown += "\ninput " + fuzz::Escaped(inputText, 200) + "\nconsole " + fuzz::Escaped(said, 600);

  if (status == formatter::EXIT_USAGE) {
    FUZZ_CHECK(EndsWith(said, std::string(formatter::HELP_PAGE_THREE.back()) + "\n"), shown);
  } else if (status == formatter::EXIT_NO_INPUT) {
    FUZZ_CHECK(EndsWith(said, "Could not find infile\n"), shown);
  } else {
    FUZZ_CHECK(status == 0, shown);
    // The settings echo ends the output (its values may hold line ends of their own).
    const std::size_t echo = said.rfind("Other parms: /EXT=");
    FUZZ_CHECK(
        echo != std::string::npos &&
            said.find("\n             /WIDTH=" + common::IntToText(ctx.settings.width) + " /PAGE=",
                      echo) != std::string::npos &&
            said.back() == '\n',
        shown);
    CheckSettings(ctx, shown);
  }
  // Option parsing only reads: every file of the sandbox is as it was.
  FUZZ_CHECK(Snapshot() == before, shown + "\nthe sandbox changed");
  return 0;
}
