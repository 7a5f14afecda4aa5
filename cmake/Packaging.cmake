# The Debian package: `cpack -G DEB` in a build folder gives trawlbox_<version>_<arch>.deb
# with everything `cmake --install` puts under /usr. The library dependencies are computed
# from the executable by dpkg-shlibdeps; the rest are what the program needs at run time.
set(CPACK_PACKAGE_NAME trawlbox)
set(CPACK_PACKAGE_VENDOR "Trawlbox developers")
set(CPACK_PACKAGE_CONTACT "Trawlbox developers <trawlbox@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Save what describes a product on an online shop's page")
set(CPACK_PACKAGE_DESCRIPTION
    "Trawlbox shows online shops' product pages in a browser of its own and, with one command,\n\
saves what describes the product shown (metadata, QR code, pictures, videos, parameter\n\
lines, buyer comments) into a folder. The interface is in simplified Chinese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# https downloads need the certificate store; the Chinese interface needs a CJK font. Joined
# videos become MP4 files with GStreamer's plugins: typefind (base), qtdemux and mp4mux
# (good), tsdemux and the H.264/H.265 parsers (bad).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "ca-certificates, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, hicolor-icon-theme")
include(CPack)
