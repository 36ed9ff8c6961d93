# Drives qelconv-cli as a user would: convert, dump (text and JSON), and the
# exit codes for failure and wrong usage. Runs for both builds; EMULATOR is
# Wine for the Windows one. Both speak Japanese here: the native build because
# LC_ALL says so, the Windows one because the project's Wine prefix is
# Japanese; so the same expected lines hold for both.
cmake_minimum_required(VERSION 3.25)

# Under Wine the prefix's own language decides (scripts/wine makes it Japanese).
if(EMULATOR)
    set(in_japanese "")
else()
    set(in_japanese ${CMAKE_COMMAND} -E env LC_ALL=ja_JP.UTF-8)
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/out")

function(cli expected_code)
    execute_process(COMMAND ${in_japanese} ${EMULATOR} "${CLI}" ${ARGN}
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL expected_code)
        message(FATAL_ERROR "qelconv-cli ${ARGN}: exit ${code}, expected ${expected_code}\n${out}\n${err}")
    endif()
    set(out "${out}" PARENT_SCOPE)
    set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect_match text regex what)
    if(NOT text MATCHES "${regex}")
        message(FATAL_ERROR "${what}: \"${text}\" does not match \"${regex}\"")
    endif()
endfunction()

# A page file with a static page, one button, and a numbered page named in
# Shift-JIS ("ページ" = 83 79 81 5B 83 57, given as byte values so that no
# encoding of this script or of the system touches them).
set(button "")
foreach(i RANGE 0 20)
    string(APPEND button "k${i}=${i}\r\n")
endforeach()
string(ASCII 131 121 129 91 131 87 page_name)
file(WRITE "${WORK}/pages.qpd" "[Static]\r\nPageName=Top\r\n[StaticButton0]\r\n${button}[Page0]\r\nPageName=${page_name}\r\n")

cli(0 convert "${WORK}/pages.qpd" -o "${WORK}/out")
expect_match("${out}" "qel\\.dat: ページ 2 個 \\(固定 \\+ 1\\)、ボタン 1 個、[0-9]+ バイト" "convert summary")
file(GLOB left RELATIVE "${WORK}/out" "${WORK}/out/*")
if(NOT left STREQUAL "qel.dat")
    message(FATAL_ERROR "convert left ${left} in the output folder, expected only qel.dat")
endif()
file(SIZE "${WORK}/out/qel.dat" size)
# header, static page with "Top" and one button holding 10 text bytes, page 0 named in 6 bytes
math(EXPR expected "16 + (8 + 12 + 8 + 207 + 10) + (8 + 9 + 6)")
if(NOT size EQUAL expected)
    message(FATAL_ERROR "qel.dat has ${size} bytes, expected ${expected}")
endif()

cli(0 dump "${WORK}/out/qel.dat")
expect_match("${out}" "name \"ページ\" \\(6 bytes\\)" "dump shows the Shift-JIS name decoded")
expect_match("${out}" "BIDX    0" "dump shows integer fields")

cli(0 dump --json "${WORK}/out/qel.dat")
expect_match("${out}" "\"hex\": \"8379815b8357\"" "dump --json gives exact hex")
expect_match("${out}" "\"page_count\": 2" "dump --json counts pages")
# The JSON is written as the file is walked: it must still parse as a whole.
string(JSON page_count LENGTH "${out}" pages)
string(JSON numbered_buttons LENGTH "${out}" pages 1 buttons)
string(JSON caption GET "${out}" pages 0 buttons 0 fields BCAP text)
if(NOT page_count EQUAL 2 OR NOT numbered_buttons EQUAL 0 OR NOT caption STREQUAL "2")
    message(FATAL_ERROR "dump --json: ${page_count} pages, ${numbered_buttons} buttons on page 0, "
                        "caption \"${caption}\"; expected 2, 0 and \"2\"")
endif()

file(WRITE "${WORK}/broken.dat" "QELD")
cli(1 dump "${WORK}/broken.dat")
expect_match("${err}" "at byte 0: header needs 16 bytes" "dump names the offset")

cli(1 convert "${WORK}/pages.qpd" -o "${WORK}/no-such-folder")
expect_match("${err}" "ファイル .*no-such-folder.BTN\\.STATIC\\.BIN を作成できません" "creation failure")

# check reads as convert reads and writes nothing.
cli(0 check "${WORK}/pages.qpd")
expect_match("${out}" "pages\\.qpd: ページ 2 個 \\(固定 \\+ 1\\)、ボタン 1 個が変換されます。変換されない項目はありません" "check on a clean page file")
file(WRITE "${WORK}/gaps.qpd" "[Static]\r\nPageName=Top\r\n[StaticButton1]\r\n${button}[Page0]\r\nPageName=P\r\n[Settings]\r\n")
file(MAKE_DIRECTORY "${WORK}/check")
execute_process(COMMAND ${in_japanese} ${EMULATOR} "${CLI}" check "${WORK}/gaps.qpd"
                WORKING_DIRECTORY "${WORK}/check"
                RESULT_VARIABLE code OUTPUT_VARIABLE out)
if(NOT code EQUAL 3)
    message(FATAL_ERROR "check on a page file with a gap: exit ${code}, expected 3\n${out}")
endif()
expect_match("${out}" "\nStaticButton1: StaticButton0 がないため、変換されませんでした\n変換で読まれないセクション 1 個: Settings\n$" "check names what is left out")
file(GLOB written "${WORK}/check/*")
if(written)
    message(FATAL_ERROR "check wrote ${written}")
endif()
cli(3 check --json "${WORK}/gaps.qpd")
expect_match("${out}" "\"kind\": \"buttons_after_gap\"" "check --json gives each finding's kind")
expect_match("${out}" "\"buttons\": 0" "check --json counts what is carried over")
cli(0 convert "${WORK}/gaps.qpd" -o "${WORK}/out")
expect_match("${err}" "^StaticButton1: StaticButton0 がないため、変換されませんでした\n" "convert lists what it left out")
# Both outputs into one file: the summary still comes before what was left out.
execute_process(COMMAND ${in_japanese} ${EMULATOR} "${CLI}" convert "${WORK}/gaps.qpd" -o "${WORK}/out"
                OUTPUT_FILE "${WORK}/both.txt" ERROR_FILE "${WORK}/both.txt")
file(READ "${WORK}/both.txt" both)
expect_match("${both}" "^[^\n]*qel\\.dat: ページ 2 個[^\n]*\nStaticButton1: StaticButton0 がない" "summary, then findings")
# Keys named in Japanese where the code page 932 tables of the systems part
# (〜 − ∥ ￠ ￣ ￢, NEC and IBM extensions) and a byte that is no character: named
# as Windows decodes them, in exactly the lines the window and the page show.
cli(3 check "${FIXTURES}/japanese-keys.qpd")
file(READ "${FIXTURES}/japanese-keys.lines" window_lines)
string(FIND "${out}" "\n" first_line_end)
math(EXPR first_line_end "${first_line_end} + 1")
string(SUBSTRING "${out}" ${first_line_end} -1 finding_lines)
if(NOT finding_lines STREQUAL window_lines)
    message(FATAL_ERROR "check names Japanese keys as\n${finding_lines}\nexpected\n${window_lines}")
endif()
file(WRITE "${WORK}/short.qpd" "[StaticButton0]\r\nk=1\r\n")
cli(1 check "${WORK}/short.qpd")
expect_match("${err}" "リストのインデックスが範囲を超えています \\(1\\)" "check fails as the conversion fails")
cli(2 check)

cli(2 convert)
expect_match("${err}" "使い方: qelconv-cli" "usage line")
cli(2 convert -x.qpd)
expect_match("${err}" "-x\\.qpd" "an unknown option is named")
cli(2 frobnicate)
cli(0 --help)
expect_match("${out}" "convert" "help lists the commands")
cli(0 --version)
expect_match("${out}" "qelconv-cli [0-9]+\\.[0-9]+\\.[0-9]+" "version")

# A link planted under any of the run's names is refused, and a dangling one
# creates nothing where it points (under Wine: a Unix symlink, which Wine shows
# as a plain file).
file(MAKE_DIRECTORY "${WORK}/planted" "${WORK}/outside")
foreach(name BTN.STATIC.BIN BTN.PAGES.BIN qel.dat.tmp)
    file(CREATE_LINK "${WORK}/outside/${name}" "${WORK}/planted/${name}" SYMBOLIC)
    cli(1 convert "${WORK}/pages.qpd" -o "${WORK}/planted")
    if(name STREQUAL "qel.dat.tmp")
        set(refused "qel.dat")
    else()
        set(refused "${name}")
    endif()
    expect_match("${err}" "ファイル .*planted.${refused} を作成できません" "a link as ${name}")
    file(GLOB created "${WORK}/outside/*")
    if(created)
        message(FATAL_ERROR "a dangling link as ${name} created ${created}")
    endif()
    file(REMOVE "${WORK}/planted/${name}")
endforeach()

if(EMULATOR)
    # Paths as Windows means them: a network path stays one (in messages
    # too), a \\?\ path works as given, and so does a folder deeper than 260
    # characters. Wine enforces no 260-character limit: on Windows that rests
    # on the manifest's longPathAware.
    string(REPLACE "/" "\\" work_windows "Z:${WORK}")
    cli(1 convert "\\\\nas\\share\\pages.qpd" -o "${WORK}/out")
    expect_match("${err}" "^ファイル \\\\\\\\nas\\\\share\\\\pages\\.qpd を読み込めません" "a network page file")
    cli(1 convert "${WORK}/pages.qpd" -o "\\\\nas\\share\\out")
    expect_match("${err}" "^ファイル \\\\\\\\nas\\\\share\\\\out\\\\BTN\\.STATIC\\.BIN を作成できません" "a network folder")
    cli(0 convert "\\\\?\\${work_windows}\\pages.qpd" -o "\\\\?\\${work_windows}\\out")
    expect_match("${out}" "^\\\\\\\\\\?\\\\Z:.*\\\\out\\\\qel\\.dat: ページ 2 個" "a \\\\?\\ path")
    set(deep "${WORK}/deep")
    foreach(i RANGE 1 6)
        string(APPEND deep "/folder-${i}-with-a-long-name-to-pass-260-characters-soon")
    endforeach()
    string(LENGTH "${deep}" deep_length)
    if(deep_length LESS_EQUAL 260)
        message(FATAL_ERROR "the deep folder has only ${deep_length} characters")
    endif()
    file(MAKE_DIRECTORY "${deep}")
    string(REPLACE "/" "\\" deep_windows "Z:${deep}")
    cli(0 convert "${WORK}/pages.qpd" -o "${deep_windows}")
    file(GLOB left RELATIVE "${deep}" "${deep}/*")
    if(NOT left STREQUAL "qel.dat")
        message(FATAL_ERROR "a folder of ${deep_length} characters holds ${left}, expected qel.dat")
    endif()
endif()
