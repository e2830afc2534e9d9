# Sourced by test.sh and run.sh: when ccache is installed (install-deps.sh installs
# it), appends its launcher to the cmake_args array and sets it up so that it spares
# recompiling what an earlier build compiled, in this clone or another (paths taken
# relative to the clone; precompiled headers cached too). VX_NO_CCACHE=1 builds
# without it, as for measuring the build.
if [ -z "${VX_NO_CCACHE:-}" ] && command -v ccache >/dev/null 2>&1; then
  cmake_args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
fi
