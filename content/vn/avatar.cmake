# The played game's main program, AVATAR.EXE: zero bytes with our text
# tables where the game reads them, written by mkvndata from the king's and
# the seer's texts (content/vn/text, also spoken) and from the final
# chamber's and the shrines' texts (avatar/).
set(avatar_text ${CMAKE_SOURCE_DIR}/content/vn/text)
set(avatar_own ${CMAKE_CURRENT_SOURCE_DIR}/avatar)
set(avatar_exe ${QEL_VN_DIR}/AVATAR.EXE)
add_custom_command(OUTPUT ${avatar_exe}
    COMMAND mkvndata avatar --out ${avatar_exe}
            --king ${avatar_text}/king.txt --seer ${avatar_text}/seer.txt
            --questions ${avatar_own}/questions.txt --closing ${avatar_own}/closing.txt
            --visions ${avatar_own}/visions.txt
    DEPENDS mkvndata ${avatar_text}/king.txt ${avatar_text}/seer.txt
            ${avatar_own}/questions.txt ${avatar_own}/closing.txt ${avatar_own}/visions.txt
    COMMENT "The main program's text tables"
    VERBATIM)
add_custom_target(vn_avatar ALL DEPENDS ${avatar_exe})
