// The prompt's `help`: a short guide, and the entry of each io:: function
// (its calls in both flavours, its result and its error codes) from the same
// table that docs/reference.md carries.
#include "script.h"

namespace nxrun {

namespace {

// The text stops at "functions:" with no line break because HelpText appends the function names to
// that same line and then ends it.
const char kGuide[] =
    "nxrun runs statements of io:: calls, one per line (docs/runner.md has it all).\n"
    "  n = io::ftell(f)               keep a result; a call alone shows it\n"
    "  print a, \"text\", b             print values, separated by spaces\n"
    "  real: io::printf(\"%.1f\\n\", x)   the line's calls in the real flavour\n"
    "  + - * / % == != < <= > >= and or not ( )   a .. b joins texts   a[i] an element\n"
    "  if x > 0 / elif ... / else / end      while ... / end\n"
    "  for i = 1, 10 [, step] / end          break, continue\n"
    "  function add(a, b) / return a + b / end\n"
    "  f = new io::file   s = wchar_s(\"text\")   b = reserve(40)   text(b)   len(s)   delete f\n"
    "  exit [N]   ends the script with status N\n"
    "  io::sscanf(s, \"%d %s\", &n, w)  &n: n receives what the call stores (n alone passes a copy);\n"
    "                                 a %s target is a string object, w = wchar_s(1)\n"
    "  the scanners return the count of arguments when all were read (4 here), not of\n"
    "  the values read: test == 4, not == 2 (and never == 1, a C habit)\n"
    "commands: help io::NAME (a function: its calls, result and error codes),\n"
    "  exit or quit (or Ctrl-D); Ctrl-C cancels the line or stops a running loop.\n"
    "functions:";

}  // namespace

// The list is built once, on the first call, by the lambda that initialises the static local.
// Later calls return a reference to the same vector, so it stays valid while the program runs, and
// a change in TypeNames() after the first call would not show.
const std::vector<std::string>& Keywords() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out = {"if", "elif", "else", "end", "while", "for", "break", "continue",
                                        "function", "return", "and", "or", "not", "print", "delete", "new",
                                        "real:", "int:", "reserve", "text", "len", "scratch", "help", "exit", "quit"};
        for (const std::string& type : TypeNames()) out.push_back(type);
        return out;
    }();
    return words;
}

// Returns true after filling *text, and false for an unknown topic, in which case *text keeps what
// it had. An empty topic gives the guide, so it is not an error.
bool HelpText(const std::string& topic, std::string* text) {
    if (topic.empty()) {
        *text = kGuide;
        // Each name brings its own leading space, which also separates the first one from the
        // "functions:" that ends the guide.
        for (const FunctionHelp& entry : FunctionHelps()) *text += std::string(" ") + entry.function;
        *text += "\n";
        return true;
    }
    // printf, SEEK_SET: the names of the module have the prefix io::
    if (topic.find("::") == std::string::npos && (FindHelp("io::" + topic) != nullptr ||
                                                  nxhost::Find(NX_KIND_INTEGER_CONSTANT, nxhost::FromUtf8("io::" + topic)) != nullptr)) {
        // The new topic contains "::", so the prefix test above fails for it and the recursion
        // ends after one level. The line put in front afterwards tells the user which full name
        // was shown.
        bool found = HelpText("io::" + topic, text);
        *text = topic + " is io::" + topic + " here (the module's names start with io::):\n" + *text;
        return found;
    }
    // Functions are looked up before constants, so a name present in both tables would show its
    // function entry.
    if (const FunctionHelp* entry = FindHelp(topic)) {
        *text = std::string(entry->function) + ": " + entry->summary + "\n";
        *text += std::string("  ") + entry->integerForm + "\n  " + entry->realForm + "\n";
        *text += std::string("result: ") + entry->result + "\n";
        // An empty string after the loop means that no row of the table names this function, and
        // that selects the "errors: none" line.
        std::string codes;
        for (const ErrorMeaning& row : ErrorMeanings()) {
            if (topic == row.function) codes += "  " + std::to_string(row.code) + "  " + row.meaning + "\n";
        }
        *text += codes.empty() ? "errors: none (it never reports a run-time error)\n" : "errors:\n" + codes;
        return true;
    }
    // The integer registration decides whether the topic counts as a constant. A name registered
    // solely as a real constant falls through to the false at the end.
    const nxhost::Registered* integer = nxhost::Find(NX_KIND_INTEGER_CONSTANT, nxhost::FromUtf8(topic));
    if (integer != nullptr) {
        // The real twin may be missing, and then the text says "only". Its value is kept as the
        // bits of a double, hence BitsToReal before formatting, while the integer value is cast to
        // a signed type so that negative constants show their sign.
        const nxhost::Registered* real = nxhost::Find(NX_KIND_REAL_CONSTANT, nxhost::FromUtf8(topic));
        *text = topic + ": a constant, " + std::to_string(static_cast<int64_t>(integer->value)) +
                " in the integer flavour" +
                (real != nullptr ? ", " + FormatReal(nxhost::BitsToReal(real->value)) + " in the real flavour"
                                 : std::string(" only (a type's id)")) + "\n";
        return true;
    }
    return false;
}

}  // namespace nxrun
