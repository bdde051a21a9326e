// The built-in native table: one spec line per native and, in the same
// order, the C function of each.  Lines sharing a C function end with the
// integer that tells them apart (passed as one more int! argument).

#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"

// Pairs the text that describes each native with the function that runs it, purely by position:
// the nth line here belongs to the nth entry of _cfuncs. A line gives the native's name, its
// arguments with the datatypes they admit, and its options. Adjacent literals join into one
// string, so the \n closing each line is what separates natives; leaving one out would merge two
// specs and shift the later pairs. Argument order is a contract with the C code, which reads
// a1[0], a1[1] and so on: for foreach, w, s and body are a1[0] to a1[2] and the trailing 0 is
// a1[3].
const char _cfuncSpecs[] =
    "nop\n"
    "quit /return val\n"
    "halt\n"
    "exit\n"
    "return val\n"
    "break\n"
    "continue\n"
    "throw val /name w word! /no-trace\n"
    "catch val block! /name w word!/block!\n"
    "try val block!\n"
    "recycle\n"
    "do :eval\n"
    "set w val\n"
    "get w\n"
    "value? w\n"
    "in c context! w\n"
    "words-of c context! 0\n"
    "values-of c context!/hash-map! 1\n"
    "binding? w\n"
    "bind b w /secure\n"
    "unbind w /deep\n"
    "infuse b block! w\n"
    "add a b\n"
    "sub a b\n"
    "mul a b\n"
    "div a b\n"
    "mod a b\n"
    "and a b\n"
    "or a b\n"
    "xor a b\n"
    "minimum a b\n"
    "maximum a b\n"
    "abs n\n"
    "sqrt n int!/double!\n"
    "cos n int!/double!\n"
    "sin n int!/double!\n"
    "atan n int!/double!/coord!/vec3!\n"
    "make type spec\n"
    "copy val /deep\n"
    "reserve ser size int!\n"
    "does body block!\n"
    "func spec block! body block!\n"
    "mold val /contents\n"
    "probe val\n"
    "prin val\n"
    "print val\n"
    "to-text val\n"
    "all val block!\n"
    "any val block!\n"
    "reduce val\n"
    "not val\n"
    "if exp body /no-trace\n"
    "ifn exp body /no-trace\n"
    "either exp a b /no-trace\n"
    "while exp block! body block! /no-trace\n"
    "forever body block! /no-trace\n"
    "loop n int!/block! body block! /no-trace\n"
    "select data val /last /case\n"
    "switch val body block!\n"
    "case body block!\n"
    "first ser\n"
    "second ser 1\n"
    "third ser 2\n"
    "last ser\n"
    "++ 'w\n"
    "-- 'w\n"
    "prev ser\n"
    "next ser\n"
    "head ser\n"
    "tail ser\n"
    "pick ser n\n"
    "poke ser n val\n"
    "pop ser\n"
    "skip ser n /wrap\n"
    "append ser val /block /repeat a int!\n"
    "appair ser a b\n"
    "insert ser val /block /part n /repeat a int!\n"
    "change ser val /slice /part n\n"
    "remove ser /slice /part n int! /key val\n"
    "reverse ser /part n int!\n"
    "find ser val /last /case /part n\n"
    "clear ser\n"
    "slice ser n\n"
    "empty? ser\n"
    "head? ser\n"
    "size? ser\n"
    "index? ser\n"
    "series? ser\n"
    "any-block? val\n"
    "any-word? val\n"
    "complement val\n"
    "negate n\n"
    "intersect a b /case\n"
    "difference a b /case\n"
    "union a b /case\n"
    "sort ser /case /group size int! /field b block!\n"
    "foreach 'w s body 0 /no-trace\n"
    "remove-each 'w s body 1 /no-trace\n"
    "forall 'w word! body block! /no-trace\n"
    "map 'w word! ser body block! /no-trace\n"
    "exists? file string!/file! 0\n"
    "dir? file string!/file! 1\n"
    "info? file string!/file! 2\n"
    "make-dir path string!/file! /all\n"
    "change-dir path string!/file!\n"
    "current-dir\n"
    "getenv name string!\n"
    "setenv name string! val\n"
    "open from /read /write /new /nowait\n"
    "read from /text /into b /append a /part size int!\n"
    "write to data /append /text\n"
    "delete file string!/file!\n"
    "rename a string!/file! b string!/file!\n"
    "load from\n"
    "save to data\n"
    "split a b\n"
    "parse input binary!/string!/block! rules block! /case\n"
    "same? a b\n"
    "equal? a b\n"
    "ne? a b\n"
    "gt? a b\n"
    "lt? a b\n"
    "ge? a b\n"
    "le? a b\n"
    "zero? a\n"
    "type? a\n"
    "encoding? s\n"
    "encode type s /bom\n"
    "decode type word! s string!\n"
    "swap b binary!/block! /group size int!\n"
    "lowercase s\n"
    "uppercase s\n"
    "trim s string! /indent /lines\n"
    "terminate ser val /dir\n"
    "to-hex n\n"
    "to-dec n\n"
    "mark-sol val /block /clear\n"
    "now /date\n"
    "cpu-cycles n int! b block!\n"
    "free s\n"
    "serialize b block!\n"
    "unserialize b binary!\n"
    "collect type datatype! a block!/paren! /unique /into b block!\n"
    "construct s b\n"
    "sleep n\n"
    "wait b\n"
    "format s block! a\n"
    "thread body /port\n"
    "hash val\n"
    "checksum val /sha1 /crc16 /crc32\n"
    "compress s\n"
    "decompress b\n"
    "random a /seed\n";

// Counts the bytes of the joined text without the null that ends the literal, hence the minus 1.
// sizeof gives the full length only because _cfuncSpecs is an array; declared as a pointer, it
// would give the size of the pointer instead. The final \n is included in the count.
const int _cfuncSpecsLen = sizeof(_cfuncSpecs) - 1;

// Must follow the spec lines one for one, and a function shared by several lines is repeated once
// for each. cfunc_foreach therefore stands twice, for foreach (0) and remove-each (1), and tests
// a1[3] for 1 to choose removal; cfunc_infoQ stands three times, for 0, 1 and 2. Dropping a repeat
// as a duplicate would move every later native onto its neighbour's function. The compiler rejects
// more entries than ZEPHEL_NATIVE_COUNT, but with fewer it fills the remaining slots with null
// pointers without an error, and it cannot notice two entries in the wrong order.
const UNativeFunc _cfuncs[ZEPHEL_NATIVE_COUNT] = {
    cfunc_nop,
    cfunc_quit,
    cfunc_halt,
    cfunc_exit,
    cfunc_return,
    cfunc_break,
    cfunc_continue,
    cfunc_throw,
    cfunc_catch,
    cfunc_try,
    cfunc_recycle,
    cfunc_do,
    cfunc_set,
    cfunc_get,
    cfunc_valueQ,
    cfunc_in,
    cfunc_words_of,
    cfunc_words_of,
    cfunc_bindingQ,
    cfunc_bind,
    cfunc_unbind,
    cfunc_infuse,
    cfunc_add,
    cfunc_sub,
    cfunc_mul,
    cfunc_div,
    cfunc_mod,
    cfunc_and,
    cfunc_or,
    cfunc_xor,
    cfunc_minimum,
    cfunc_maximum,
    cfunc_abs,
    cfunc_sqrt,
    cfunc_cos,
    cfunc_sin,
    cfunc_atan,
    cfunc_make,
    cfunc_copy,
    cfunc_reserve,
    cfunc_does,
    cfunc_func,
    cfunc_mold,
    cfunc_probe,
    cfunc_prin,
    cfunc_print,
    cfunc_to_text,
    cfunc_all,
    cfunc_any,
    cfunc_reduce,
    cfunc_not,
    cfunc_if,
    cfunc_ifn,
    cfunc_either,
    cfunc_while,
    cfunc_forever,
    cfunc_loop,
    cfunc_select,
    cfunc_switch,
    cfunc_case,
    cfunc_first,
    cfunc_second,
    cfunc_second,
    cfunc_last,
    cfunc_2plus,
    cfunc_2minus,
    cfunc_prev,
    cfunc_next,
    cfunc_head,
    cfunc_tail,
    cfunc_pick,
    cfunc_poke,
    cfunc_pop,
    cfunc_skip,
    cfunc_append,
    cfunc_appair,
    cfunc_insert,
    cfunc_change,
    cfunc_remove,
    cfunc_reverse,
    cfunc_find,
    cfunc_clear,
    cfunc_slice,
    cfunc_emptyQ,
    cfunc_headQ,
    cfunc_sizeQ,
    cfunc_indexQ,
    cfunc_seriesQ,
    cfunc_any_blockQ,
    cfunc_any_wordQ,
    cfunc_complement,
    cfunc_negate,
    cfunc_intersect,
    cfunc_difference,
    cfunc_union,
    cfunc_sort,
    cfunc_foreach,
    cfunc_foreach,
    cfunc_forall,
    cfunc_map,
    cfunc_infoQ,
    cfunc_infoQ,
    cfunc_infoQ,
    cfunc_make_dir,
    cfunc_change_dir,
    cfunc_current_dir,
    cfunc_getenv,
    cfunc_setenv,
    cfunc_open,
    cfunc_read,
    cfunc_write,
    cfunc_delete,
    cfunc_rename,
    cfunc_load,
    cfunc_save,
    cfunc_split,
    cfunc_parse,
    cfunc_sameQ,
    cfunc_equalQ,
    cfunc_neQ,
    cfunc_gtQ,
    cfunc_ltQ,
    cfunc_geQ,
    cfunc_leQ,
    cfunc_zeroQ,
    cfunc_typeQ,
    cfunc_encodingQ,
    cfunc_encode,
    cfunc_decode,
    cfunc_swap,
    cfunc_lowercase,
    cfunc_uppercase,
    cfunc_trim,
    cfunc_terminate,
    cfunc_to_hex,
    cfunc_to_dec,
    cfunc_mark_sol,
    cfunc_now,
    cfunc_cpu_cycles,
    cfunc_free,
    cfunc_serialize,
    cfunc_unserialize,
    cfunc_collect,
    cfunc_construct,
    cfunc_sleep,
    cfunc_wait,
    cfunc_format,
    cfunc_thread,
    cfunc_hash,
    cfunc_checksum,
    cfunc_compress,
    cfunc_decompress,
    cfunc_random,
};

// Any edit that changes the length of the spec text stops the build here until the number is
// updated too. Each \n counts as one byte, so a new line "abs n\n" would add 6 and need 2763. Only
// the length is compared: swapping two lines, or replacing a name with another of equal length,
// still passes, so the pairing with _cfuncs has to be checked by hand whenever a line is added,
// moved or removed.
static_assert(sizeof(_cfuncSpecs) - 1 == 2757, "native spec text length");
