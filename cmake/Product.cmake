# Product constants shared with the page build live in product.json, so the
# native side and the page can never disagree about them.
file(READ "${CMAKE_CURRENT_SOURCE_DIR}/product.json" VORLUND_PRODUCT_JSON)
foreach(key name manufacturer siteDomain siteUrl lv2Uri productToken)
    string(JSON value GET "${VORLUND_PRODUCT_JSON}" ${key})
    set(VORLUND_PRODUCT_${key} "${value}")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/product.json")
