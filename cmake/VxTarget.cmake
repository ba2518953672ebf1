# Common settings of every project target.
function(vx_target_defaults target)
    target_compile_features(${target} PUBLIC cxx_std_20)
    target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers)
endfunction()

# Compiles a library's sources in batches of 8 per translation unit: about half the CPU time of
# a clean build. File-local names must then be unique across the library's files.
function(vx_unity target)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # Coroutine frames of file-local types trip this warning once files share a unit.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# Precompiled headers shared by the project's libraries.
function(vx_target_pch target)
    target_precompile_headers(${target} PRIVATE
        <QtCore/QObject> <QtCore/QString> <QtCore/QByteArray> <QtCore/QList> <QtCore/QHash>
        <QtCore/QVariant> <QtCore/QDateTime> <QtCore/QDir> <QtCore/QFile>
        <nlohmann/json.hpp> <memory> <optional> <string> <vector> <functional>)
endfunction()

# Precompiled headers of a QML module's target: what every file qmlcachegen writes for it
# includes, which otherwise costs seconds per QML file.
function(vx_qml_pch target)
    target_precompile_headers(${target} PRIVATE
        <QtQml/qqmlprivate.h> <QtQml/qqmlengine.h> <QtQml/qqmlcomponent.h> <QtQml/qqmlcontext.h>
        <QtQml/qjsengine.h> <QtQml/qjsvalue.h> <QtQml/qjsprimitivevalue.h> <QtCore/qobject.h>
        <QtCore/qstring.h> <QtCore/qstringlist.h> <QtCore/qurl.h> <QtCore/qvariant.h>
        <QtCore/qdatetime.h> <type_traits>)
endfunction()

# vx_add_test(NAME name SOURCES ... LIBS ...): one GoogleTest binary per area.
function(vx_add_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    vx_target_defaults(${T_NAME})
    target_link_libraries(${T_NAME} PRIVATE vx_test_main ${T_LIBS} GTest::gtest GTest::gmock)
    # Listing the tests starts the binary: instrumented by scripts/sanitize on a busy machine it
    # takes longer than the default 5 s.
    gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# vx_add_bench(NAME name SOURCES ... LIBS ...): a Google Benchmark binary, built but not run by CI.
function(vx_add_bench)
    cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${B_NAME} ${B_SOURCES})
    vx_target_defaults(${B_NAME})
    target_include_directories(${B_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/bench/common)
    target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()
