#!/bin/sh
# The compiler launcher of every preset: compiles through ccache when it is
# installed, else runs the compiler itself, so a machine without it still
# builds. The cache lives outside the clone (ccache's default folder under the
# user's cache folder, or $CCACHE_DIR). Paths below this clone are hashed
# relative to it, so a clone in another folder hits what an earlier clone
# compiled. ccache cannot look inside a precompiled header for __DATE__,
# __TIME__ or the defines it was made with, and takes a header written moments
# before the compile (a precompiled header, a generated file) for one still
# being written: without these sloppiness settings it compiles every file that
# uses one afresh. Depend mode takes the headers from the compiler's own
# dependency file (every build writes one), so a miss costs one compiler run,
# not a preprocessor run before it. Every file that uses a precompiled header
# lists it as an input, and hashing its 100 MB again for each file cost about
# five seconds a compile, hit or miss: the inode cache hashes each input once
# and reuses the hash while its inode, size and times stay the same.
command -v ccache >/dev/null 2>&1 || exec "$@"
CCACHE_BASEDIR=$(cd "$(dirname "$0")/.." && pwd)
CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
CCACHE_DEPEND=true
CCACHE_INODECACHE=true
export CCACHE_BASEDIR CCACHE_SLOPPINESS CCACHE_DEPEND CCACHE_INODECACHE
exec ccache "$@"
