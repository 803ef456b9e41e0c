#include <QtGlobal>

// The record by which a host's loader checks that the library matches its Qt build.
// MOUSEACTIONS_DEBUG_TEXT and MOUSEACTIONS_BUILD_KEY come from the build.
extern "C" Q_DECL_EXPORT const char *qt_plugin_query_verification_data()
{
    static const char *const record = "pattern=QT_PLUGIN_VERIFICATION_DATA\n"
                                      "version=" QT_VERSION_STR "\n"
                                      "debug=" MOUSEACTIONS_DEBUG_TEXT "\n"
                                      "buildkey=" MOUSEACTIONS_BUILD_KEY;
    return record;
}
