# The macros the platform's own compiler predefines for a 32-bit x86 C++ build with
# /EHsc /GR /MD, and nothing of GCC's or clang's: with clang's -undef they make a compile see
# what that compiler's sees (no __i386__, no __GNUC__, no __clang__). Two versions: one of the
# C++11 era (_MSC_VER 1800, no _MSVC_LANG), and a current one, whose default standard is C++14.
set(platform_macros
    -D_WIN32=1 -D_M_IX86=600 -D_M_IX86_FP=2 -D_MSC_EXTENSIONS=1 -D_MT=1 -D_DLL=1 -D_CPPRTTI=1
    -D_CPPUNWIND=1 -D_NATIVE_WCHAR_T_DEFINED=1 -D_WCHAR_T_DEFINED=1 -D_INTEGRAL_MAX_BITS=64
    -D__STDC_HOSTED__=1)
set(cxx11_macros -D_MSC_VER=1800 -D_MSC_FULL_VER=180040629 -D_MSC_BUILD=0)
set(cxx14_macros -D_MSC_VER=1938 -D_MSC_FULL_VER=193833135 -D_MSC_BUILD=0 -D_MSVC_LANG=201402L)
