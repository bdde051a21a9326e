// Argument programs: what the spec compiler writes and the calls run.
//
// A function spec is compiled once into an argument program: a few bytes
// per argument that evaluate or copy it onto the data stack, check its
// datatype, read the options given in a path and, for a func!, push its
// locals.  Program layout (offsets from the program start, which is a
// multiple of 4 in a binary shared by several programs):
//
//   header        main-ops offset (16 bits, 4 + 8 x options), option count
//   option table  per option: atom (32), number + 1, argument count,
//                 offset of its argument ops (0: none), 0
//   main ops      [5] argument ops, then (0 n | 8 | 8 8)
//   option ops    per option with arguments: its ops, then 8
//   fill          8s up to a multiple of 4
//
// Ops: 0 n push n locals, then as 8; 1 evaluated argument; 2 literal
// argument; 3 t check datatype; 4 flags [pad] masks: check datatype set;
// 5 push the options cell; 6 n push int! n (natives); 7 hand the raw
// position to the native (natives); 8 and above: end of these ops.
#ifndef ZEPHEL_ARGPROG_H
#define ZEPHEL_ARGPROG_H

enum ZephelArgOp {
    OP_LOCALS = 0, OP_EVAL = 1, OP_LIT = 2, OP_TYPE = 3, OP_TYPESET = 4,
    OP_OPTIONS = 5, OP_SELECTOR = 6, OP_RAWPOS = 7, OP_END = 8
};

#endif
