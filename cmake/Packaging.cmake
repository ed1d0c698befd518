# SPDX-License-Identifier: GPL-3.0-or-later
# A Debian package of the installed tree: `cpack` in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelcalc)
set(CPACK_PACKAGE_VENDOR "The zelcalc developers")
set(CPACK_PACKAGE_CONTACT "The zelcalc developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Calculator For Ulmora: births, deaths and the passage of dead lives into new ones")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "A desktop calculator that runs populations of 50 timelines generation after generation, "
    "charts every tick and shows three ratios beside what the model predicts. zelcalc-sim runs "
    "the model at full speed without a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found at run time, not linked: the window system's platform plugins and the
# interface font the window asks for.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation")
# The Python module: built for one version of Debian's interpreter, and its
# package makes DataFrames and arrays.
if(ZELCALC_PYTHON_MODULE)
    list(GET ZELCALC_PYTHON_VERSIONS 0 built_for)
    list(GET ZELCALC_PYTHON_VERSIONS 1 next_version)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", python3 (>= ${built_for}), "
        "python3 (<< ${next_version}), python3-numpy, python3-pandas")
endif()
include(CPack)
