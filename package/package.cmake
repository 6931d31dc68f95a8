# The Debian package, built by CPack from the install rules: every program,
# manual page and support file that `cmake --install` puts in a prefix, under
# /usr. debian-files.cmake then adds what Debian asks of a package beside
# them: the manual pages compressed, the copyright file and the changelog.
#
#   cmake --workflow --preset package      # build/release/pos2tex_VERSION_ARCH.deb
#   cpack -G DEB --config build/release/CPackConfig.cmake

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pos2tex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Seed 77563b70 maintainers <maintainers@users.noreply.c-seed-77563b70.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chess games and position lists to LaTeX diagrams, FEN lines and PDF")
# The long description: CPack indents each line by one blank and writes an
# empty line as " ."; the lines of the list, indented here, are shown as
# they are.
set(CPACK_PACKAGE_DESCRIPTION "A toolbox of Unix filters for lists of chess positions, each record a
board in FEN's piece placement, the side to move and a move:

 - pos2tex writes a LaTeX document with one board diagram per record,
   for the LaTeX chess style;
 - pos2fen writes each position as a FEN-style line and its move;
 - pgn2pos turns chess games in PGN into such records, one for each
   move, checked against the rules of chess;
 - fen2pos turns lists of FEN lines, EPD test suites and puzzle CSVs
   into such records, one for each position;
 - pos2pdf renders a list (or a pos2tex document) as a PDF, and as
   PNG images, with pdflatex, treating the document as untrusted:
   LaTeX runs in a bubblewrap sandbox.

The filters read and write in large blocks, in constant memory.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: the shared libraries of the programs, found by dpkg-shlibdeps.
# pos2pdf needs bash and coreutils, which every Debian system has, and, to
# render, TeX Live with the chess style, (for --png) poppler, and bubblewrap
# for its sandbox. These are recommended, not required: the filters, the
# package's core, need none of them, and pos2pdf names the package of a
# missing one. bubblewrap goes with TeX Live: wherever pos2pdf renders, it
# runs LaTeX in the sandbox unless told --no-sandbox.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "texlive-latex-base, texlive-games, cm-super-minimal, texlive-lang-cyrillic, texlive-lang-greek, poppler-utils, bubblewrap")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian-files.cmake)
set(CPACK_POS_PACKAGE_SOURCE ${CMAKE_CURRENT_LIST_DIR})
include(CPack)
