# The title program TITLE.EXE, written by mkvndata from the intro's recipe
# (title/intro.txt) and the texts that are also spoken (text/): the story,
# the virtue questions and the gypsy's lines.
set(title_recipe ${CMAKE_CURRENT_SOURCE_DIR}/title/intro.txt)
set(title_texts ${CMAKE_CURRENT_SOURCE_DIR}/text)
set(title_exe ${QEL_VN_DIR}/TITLE.EXE)
add_custom_command(OUTPUT ${title_exe}
    COMMAND mkvndata title --conf ${CMAKE_SOURCE_DIR}/content/module/conf.zep
            --legend ${CMAKE_CURRENT_SOURCE_DIR}/maps/legend.txt --text ${title_texts}
            ${title_recipe} ${title_exe}
    DEPENDS mkvndata ${title_recipe} ${CMAKE_SOURCE_DIR}/content/module/conf.zep
            ${CMAKE_CURRENT_SOURCE_DIR}/maps/legend.txt ${title_texts}/story.txt
            ${title_texts}/questions.txt ${title_texts}/gypsy.txt
    COMMENT "Our title program"
    VERBATIM)
add_custom_target(vn_title ALL DEPENDS ${title_exe})
