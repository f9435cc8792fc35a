// Long-option parser with getopt_long_only semantics on its own state.
//
// An argument element is a non-option when it does not start with '-' or is
// "-" alone. In the default (permuting) order the parser skips non-options,
// remembers them as the block argv[firstNonopt .. lastNonopt-1], and each
// time it starts on a new element moves that block behind the options read
// since, so that at the end every non-option follows every option and
// EXT_optind indexes the first of them.
//
// With long-only parsing a single dash may introduce a long option: "-foo"
// is tried as a long option first. An element "-f" where f is a short option
// stays the short option; "-fo" that matches no long option falls back to
// the short option f (with its argument or cluster "o").
#include "extGetopt.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

EOB_EXPORT char *EXT_optarg = nullptr;
EOB_EXPORT int EXT_optind = 1;
EOB_EXPORT int EXT_optopt = '?';
EOB_EXPORT int EXT_opterr = 1;

namespace {

enum class Ordering {
    Permute,       // non-options are moved behind the options
    RequireOrder,  // the first non-option ends the options ('+')
    ReturnInOrder, // each non-option is returned as code 1 ('-')
};

struct ParserState {
    bool initialized = false;
    Ordering ordering = Ordering::Permute;
    char *nextchar = nullptr; // unread rest of the short-option cluster
    int firstNonopt = 1;
    int lastNonopt = 1;
};

ParserState state;

// One call's view of its arguments.
struct Call {
    int argc;
    char **argv;
    const char *shorts; // optstring without its leading '+' or '-'
    const struct option *longopts;
    int *longindex;
    bool printErrors;
};

bool isNonOption(const char *arg)
{
    return arg[0] != '-' || arg[1] == '\0';
}

int missingArgumentCode(const Call &c)
{
    return c.shorts[0] == ':' ? ':' : '?';
}

// Moves the skipped non-options behind the options read since they were
// skipped; the relative order within each group is kept.
void moveNonOptionsBack(char **argv)
{
    std::rotate(argv + state.firstNonopt, argv + state.lastNonopt, argv + EXT_optind);
    state.firstNonopt += EXT_optind - state.lastNonopt;
    state.lastNonopt = EXT_optind;
}

// Two candidate abbreviations that would act alike are not in conflict,
// except under long-only parsing, where any second candidate is.
bool conflicts(const struct option &a, const struct option &b, bool longOnly)
{
    return longOnly || a.has_arg != b.has_arg || a.flag != b.flag || a.val != b.val;
}

// Reads the long option whose name starts at state.nextchar (name, or
// name=value). Returns -1 only when long-only parsing found no match and the
// element may still be read as short options.
int readLongOption(const Call &c, bool longOnly, const char *prefix)
{
    char *const text = state.nextchar;
    const size_t nameLen = std::strcspn(text, "=");
    char *const nameEnd = text + nameLen;
    const struct option *opts = c.longopts;
    auto isPrefix = [&](int i) { return std::strncmp(opts[i].name, text, nameLen) == 0; };

    int found = -1;
    for (int i = 0; opts[i].name && found < 0; ++i)
        if (isPrefix(i) && std::strlen(opts[i].name) == nameLen)
            found = i;

    if (found < 0) {
        // An abbreviation: the first candidate, unless a later one conflicts.
        bool ambiguous = false;
        for (int i = 0; opts[i].name; ++i) {
            if (!isPrefix(i))
                continue;
            if (found < 0)
                found = i;
            else if (conflicts(opts[found], opts[i], longOnly))
                ambiguous = true;
        }
        if (ambiguous) {
            if (c.printErrors) {
                std::fprintf(stderr, "%s: option '%s%s' is ambiguous; possibilities:", c.argv[0], prefix, text);
                for (int i = 0; opts[i].name; ++i)
                    if (isPrefix(i) && (i == found || conflicts(opts[found], opts[i], longOnly)))
                        std::fprintf(stderr, " '%s%s'", prefix, opts[i].name);
                std::fprintf(stderr, "\n");
            }
            state.nextchar = nullptr;
            ++EXT_optind;
            EXT_optopt = 0;
            return '?';
        }
    }

    if (found < 0) {
        if (!longOnly || c.argv[EXT_optind][1] == '-' || !std::strchr(c.shorts, *text)) {
            if (c.printErrors)
                std::fprintf(stderr, "%s: unrecognized option '%s%s'\n", c.argv[0], prefix, text);
            state.nextchar = nullptr;
            ++EXT_optind;
            EXT_optopt = 0;
            return '?';
        }
        return -1;
    }

    const struct option &o = opts[found];
    state.nextchar = nullptr;
    ++EXT_optind;
    if (*nameEnd == '=') {
        if (o.has_arg == no_argument) {
            if (c.printErrors)
                std::fprintf(stderr, "%s: option '%s%s' doesn't allow an argument\n", c.argv[0], prefix, o.name);
            EXT_optopt = o.val;
            return '?';
        }
        EXT_optarg = nameEnd + 1;
    } else if (o.has_arg == required_argument) {
        if (EXT_optind >= c.argc) {
            if (c.printErrors)
                std::fprintf(stderr, "%s: option '%s%s' requires an argument\n", c.argv[0], prefix, o.name);
            EXT_optopt = o.val;
            return missingArgumentCode(c);
        }
        EXT_optarg = c.argv[EXT_optind++];
    }
    if (c.longindex)
        *c.longindex = found;
    if (o.flag) {
        *o.flag = o.val;
        return 0;
    }
    return o.val;
}

// Reads the next character of the short-option cluster at state.nextchar.
int readShortOption(const Call &c)
{
    // A plain char, as the C library returns it.
    char ch = *state.nextchar++;
    const char *decl = std::strchr(c.shorts, ch);
    if (*state.nextchar == '\0')
        ++EXT_optind; // the cluster's last character: the element is used up

    if (!decl || ch == ':' || ch == ';') {
        if (c.printErrors)
            std::fprintf(stderr, "%s: invalid option -- '%c'\n", c.argv[0], ch);
        EXT_optopt = ch;
        return '?';
    }

    // "W;" in optstring: "-W name[=value]" is the long option --name.
    if (decl[0] == 'W' && decl[1] == ';' && c.longopts) {
        char *name;
        if (*state.nextchar != '\0') {
            name = state.nextchar;
        } else if (EXT_optind == c.argc) {
            if (c.printErrors)
                std::fprintf(stderr, "%s: option requires an argument -- '%c'\n", c.argv[0], ch);
            EXT_optopt = ch;
            return missingArgumentCode(c);
        } else {
            name = c.argv[EXT_optind];
        }
        state.nextchar = name;
        return readLongOption(c, false, "-W ");
    }

    if (decl[1] == ':') {
        if (decl[2] == ':') {
            // Optional argument: only the rest of this element.
            if (*state.nextchar != '\0') {
                EXT_optarg = state.nextchar;
                ++EXT_optind;
            }
        } else if (*state.nextchar != '\0') {
            EXT_optarg = state.nextchar;
            ++EXT_optind;
        } else if (EXT_optind == c.argc) {
            if (c.printErrors)
                std::fprintf(stderr, "%s: option requires an argument -- '%c'\n", c.argv[0], ch);
            EXT_optopt = ch;
            ch = static_cast<char>(missingArgumentCode(c));
        } else {
            EXT_optarg = c.argv[EXT_optind++];
        }
        state.nextchar = nullptr;
    }
    return ch;
}

void startParse(const char *optstring)
{
    if (EXT_optind == 0)
        EXT_optind = 1;
    state.firstNonopt = state.lastNonopt = EXT_optind;
    state.nextchar = nullptr;
    state.ordering = optstring[0] == '-'   ? Ordering::ReturnInOrder
                     : optstring[0] == '+' ? Ordering::RequireOrder
                                           : Ordering::Permute;
    state.initialized = true;
}

// Steps to the next element that holds options, moving the non-options as
// the order asks. Returns nothing, with state.nextchar set, when the element
// is to be read as short options; otherwise the code to return (-1 at the
// end, 1 for a non-option returned in order, or a long option's code).
std::optional<int> advanceToNextElement(const Call &c)
{
    int &optind = EXT_optind;
    if (state.lastNonopt > optind)
        state.lastNonopt = optind;
    if (state.firstNonopt > optind)
        state.firstNonopt = optind;

    if (state.ordering == Ordering::Permute) {
        if (state.firstNonopt != state.lastNonopt && state.lastNonopt != optind)
            moveNonOptionsBack(c.argv);
        else if (state.lastNonopt != optind)
            state.firstNonopt = optind;
        while (optind < c.argc && isNonOption(c.argv[optind]))
            ++optind;
        state.lastNonopt = optind;
    }

    // "--" ends the options; what follows it is left as non-options.
    if (optind != c.argc && std::strcmp(c.argv[optind], "--") == 0) {
        ++optind;
        if (state.firstNonopt != state.lastNonopt && state.lastNonopt != optind)
            moveNonOptionsBack(c.argv);
        else if (state.firstNonopt == state.lastNonopt)
            state.firstNonopt = optind;
        state.lastNonopt = c.argc;
        optind = c.argc;
    }

    if (optind == c.argc) {
        if (state.firstNonopt != state.lastNonopt)
            optind = state.firstNonopt;
        return -1;
    }

    if (isNonOption(c.argv[optind])) {
        if (state.ordering == Ordering::RequireOrder)
            return -1;
        EXT_optarg = c.argv[optind++];
        return 1;
    }

    char *arg = c.argv[optind];
    if (c.longopts) {
        if (arg[1] == '-') {
            state.nextchar = arg + 2;
            return readLongOption(c, true, "--");
        }
        // "-f" with f a short option stays that option; anything longer, or
        // an f that is no short option, is tried as a long option first.
        if (arg[2] != '\0' || !std::strchr(c.shorts, arg[1])) {
            state.nextchar = arg + 1;
            const int code = readLongOption(c, true, "-");
            if (code != -1)
                return code;
        }
    }
    state.nextchar = arg + 1;
    return std::nullopt;
}

} // namespace

EOB_EXPORT int EXT_getopt_long_only(int argc, char *const argv[], const char *optstring,
                                    const struct option *longopts, int *longindex)
{
    // What the C library would crash on or read beyond argv for is the end
    // of the options here.
    if (argc < 1 || !argv || !optstring || EXT_optind < 0 || EXT_optind > argc)
        return -1;
    EXT_optarg = nullptr;

    if (EXT_optind == 0 || !state.initialized)
        startParse(optstring);
    if (optstring[0] == '-' || optstring[0] == '+')
        ++optstring;

    // The standard parser permutes the caller's argv in place although the
    // prototype promises not to.
    Call c{argc, const_cast<char **>(argv), optstring, longopts, longindex,
           EXT_opterr != 0 && optstring[0] != ':'};

    if (!state.nextchar || *state.nextchar == '\0') {
        if (const std::optional<int> code = advanceToNextElement(c))
            return *code;
    }
    return readShortOption(c);
}
