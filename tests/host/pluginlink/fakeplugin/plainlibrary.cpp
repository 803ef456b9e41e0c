// A shared library with no plugin in it.
extern "C" int mouseactions_plain_library_answer()
{
    return 42;
}
