/* The library's long-option parser for command-line hosts.
 *
 * EXT_getopt_long_only parses like the C library's getopt_long_only (GNU
 * mode: non-options are moved behind the options, "--" ends the options, a
 * leading '+' in optstring stops at the first non-option, a leading '-'
 * returns each non-option as code 1, a leading ':' silences the messages and
 * reports a missing argument as ':') and prints the same messages on
 * standard error. It keeps its own state, so a host may use it beside the C
 * library's parser:
 *   EXT_optarg  argument of the last option (null when it has none);
 *   EXT_optind  index of the next element of argv, 1 at load; setting it to
 *               0 restarts a parse from argv[1];
 *   EXT_optopt  the offending option character after an error ('?' at load);
 *   EXT_opterr  0 silences the messages (1 at load).
 * No environment variable is read. */
#ifndef EOBWAVE_EXTGETOPT_H
#define EOBWAVE_EXTGETOPT_H

#include "eobExport.h"

#include <getopt.h>

EOB_BEGIN_DECLS

EOB_EXPORT extern char *EXT_optarg;
EOB_EXPORT extern int EXT_optind;
EOB_EXPORT extern int EXT_optopt;
EOB_EXPORT extern int EXT_opterr;

/* Returns the option's code (val, or 0 when the option sets *flag), 1 for a
 * non-option under a leading '-', '?' or ':' for an error, -1 at the end of
 * the options; EXT_optind then indexes the first non-option. longindex, when
 * not null, receives the index of a recognised long option. */
EOB_EXPORT int EXT_getopt_long_only(int argc, char *const argv[], const char *optstring,
                                    const struct option *longopts, int *longindex);

EOB_END_DECLS

#endif
