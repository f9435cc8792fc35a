/* A C host linked with the library parses its options with the C library's
 * getopt_long_only: optarg and optind advance as the C library documents,
 * and the library's parser, used on its own state, leaves them alone. */
#include <eobwave.h>

#include <getopt.h>
#include <stdio.h>
#include <string.h>

static int check(int ok, const char *what)
{
    if (!ok)
        printf("c host getopt: FAILED %s\n", what);
    return ok;
}

static int sameArg(const char *arg, const char *expected)
{
    return arg && strcmp(arg, expected) == 0;
}

static const struct option longopts[] = {
    {"alpha", required_argument, NULL, 'a'},
    {"gamma", no_argument, NULL, 'g'},
    {NULL, 0, NULL, 0},
};

int main(void)
{
    int ok = 1;
    char a0[] = "c_host_getopt", a1[] = "--alpha=3", a2[] = "-b", a3[] = "x", a4[] = "file", a5[] = "-gamma";
    char *argv[] = {a0, a1, a2, a3, a4, a5, NULL};
    const int argc = 6;

    /* The C library's parser: its own optarg and optind. */
    int c = getopt_long_only(argc, argv, "b:", longopts, NULL);
    ok &= check(c == 'a' && sameArg(optarg, "3") && optind == 2, "system: --alpha=3");
    c = getopt_long_only(argc, argv, "b:", longopts, NULL);
    ok &= check(c == 'b' && sameArg(optarg, "x") && optind == 4, "system: -b x");
    c = getopt_long_only(argc, argv, "b:", longopts, NULL);
    ok &= check(c == 'g' && optarg == NULL && optind == 6, "system: -gamma after a non-option");
    c = getopt_long_only(argc, argv, "b:", longopts, NULL);
    ok &= check(c == -1 && optind == 5 && strcmp(argv[5], "file") == 0, "system: end, non-option moved last");
    ok &= check(EXT_optind == 1 && EXT_optarg == NULL && EXT_optopt == '?' && EXT_opterr == 1,
                "library parser state untouched");

    /* The library's parser on a fresh vector: its own state only. */
    char b0[] = "c_host_getopt", b1[] = "-alpha", b2[] = "7", b3[] = "-bq";
    char *argv2[] = {b0, b1, b2, b3, NULL};
    c = EXT_getopt_long_only(4, argv2, "b:", longopts, NULL);
    ok &= check(c == 'a' && sameArg(EXT_optarg, "7") && EXT_optind == 3, "library: -alpha 7");
    c = EXT_getopt_long_only(4, argv2, "b:", longopts, NULL);
    ok &= check(c == 'b' && sameArg(EXT_optarg, "q") && EXT_optind == 4, "library: -bq");
    c = EXT_getopt_long_only(4, argv2, "b:", longopts, NULL);
    ok &= check(c == -1 && EXT_optind == 4, "library: end");
    ok &= check(optind == 5, "system optind untouched by the library parser");

    printf("c host getopt: %s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
