#include "cmn_PluginWebSettings.h"

// Nothing else may live in this file: test executables link their own copy of it in place
// of the library's (see tests/CMakeLists.txt).

#if ! defined (QUORVEX_SITE_URL) || ! defined (QUORVEX_PROBE_URL_1) || ! defined (QUORVEX_PROBE_URL_2) \
    || ! defined (QUORVEX_PROBE_URL_3) || ! defined (QUORVEX_PROBE_URL_4) || ! defined (QUORVEX_LAUNCH_EXTERNAL_APPS)
 #error "The web settings come from the build: see editor/CMakeLists.txt"
#endif

namespace cmn
{
PluginWebSettings PluginWebSettings::fromBuild()
{
    PluginWebSettings settings;
    settings.siteUrl = QUORVEX_SITE_URL;
    settings.probeUrls = { QUORVEX_PROBE_URL_1, QUORVEX_PROBE_URL_2, QUORVEX_PROBE_URL_3, QUORVEX_PROBE_URL_4 };
    settings.launchesExternalApps = QUORVEX_LAUNCH_EXTERNAL_APPS != 0;
    return settings;
}
} // namespace cmn
