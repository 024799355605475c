# The page, "Vorlund embed.html", is built from page/, dc-runtime/ and the page
# build tools into the build tree (never committed) and compiled into the
# plug-in as the resource Vorlund_embed_html. A change to any of those files,
# to product.json or to the locked npm packages rebuilds both.
find_program(VORLUND_NODE node REQUIRED)

set(VORLUND_PAGE_FILE "${CMAKE_BINARY_DIR}/page/Vorlund embed.html")
file(GLOB_RECURSE VORLUND_PAGE_INPUTS CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/page/*"
    "${PROJECT_SOURCE_DIR}/dc-runtime/*"
    "${PROJECT_SOURCE_DIR}/tools/page-build/*")

add_custom_command(OUTPUT "${VORLUND_PAGE_FILE}"
    COMMAND "${VORLUND_NODE}" tools/page-build/build-face.mjs --out "${VORLUND_PAGE_FILE}"
    DEPENDS
        ${VORLUND_PAGE_INPUTS}
        "${PROJECT_SOURCE_DIR}/product.json"
        "${PROJECT_SOURCE_DIR}/package-lock.json"
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    COMMENT "Building the page: Vorlund embed.html"
    VERBATIM)

# Generates namespace BinaryData with the one entry Vorlund_embed_html.
juce_add_binary_data(Vorlund_Page SOURCES "${VORLUND_PAGE_FILE}")

# For the tests that compare the embedded page with the built one.
set_property(GLOBAL PROPERTY VORLUND_PAGE_FILE "${VORLUND_PAGE_FILE}")
