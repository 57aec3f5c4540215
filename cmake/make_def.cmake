# Turns the preprocessed export markers into a module-definition file.
file(READ ${IN} text)
string(REGEX MATCHALL "QUORB_DEF_ENTRY_MARK [A-Za-z0-9_]+ [0-9]+" entries "${text}")
set(def "LIBRARY ${LIBRARY}\nEXPORTS\n")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "QUORB_DEF_ENTRY_MARK ([A-Za-z0-9_]+) ([0-9]+)" "_\\1@\\2" name "${entry}")
  # The symbol is the decorated name bound by the header's asm label.
  string(APPEND def "    ${name} = ${name}\n")
endforeach()
file(WRITE ${OUT}.new "${def}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
