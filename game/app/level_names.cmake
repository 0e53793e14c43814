# Writes js/levels.js: the "name" line of each built-in level's text, in the
# menu order of kBuiltinLevels.
set(order NOVICELEVEL EXPERTLEVEL SHORTBOSSY ELECTRICMAYHEM MASTERLEVEL FLASHLEVEL DISARMED GIRDERLAND LOVENROCKETS
  TELEFORT SOCLOSE)
set(text "window.qvxLevelNames = [")
foreach(level ${order})
  file(STRINGS ${LEVELS}/${level}.txt line REGEX "^name " LIMIT_COUNT 1)
  string(REGEX REPLACE "^name " "" name "${line}")
  string(REPLACE "\\" "\\\\" name "${name}")
  string(REPLACE "\"" "\\\"" name "${name}")
  string(APPEND text "\"${name}\",")
endforeach()
string(APPEND text "];\nwindow.qvxLevelFiles = [")
foreach(level ${order})
  string(APPEND text "\"${level}\",")
endforeach()
string(APPEND text "];\n")
file(WRITE ${OUT} "${text}")
