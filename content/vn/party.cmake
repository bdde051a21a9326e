# Save-file fixtures of our own, written by mkvndata party: one folder for
# each under ${QEL_SAVES_DIR} (beside the search root, since they are no
# played-game files), laid out as a user folder, for qel --skip-intro and
# the whole-program tests.
set(QEL_SAVES_DIR ${CMAKE_BINARY_DIR}/content/saves CACHE INTERNAL "save-file fixtures")
set(party_conf ${CMAKE_SOURCE_DIR}/content/module/conf.zep)
set(party_stamp ${CMAKE_CURRENT_BINARY_DIR}/party.stamp)
add_custom_command(OUTPUT ${party_stamp}
    COMMAND mkvndata party --conf ${party_conf} --out ${QEL_SAVES_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${party_stamp}
    DEPENDS mkvndata ${party_conf}
    COMMENT "Our save-file fixtures"
    VERBATIM)
add_custom_target(vn_party ALL DEPENDS ${party_stamp})
