# The version as Windows writes it in a program's resources: four numbers, with commas
# (BRISKO_VERSION_COMMAS) and with dots (BRISKO_VERSION_QUAD). For brisko.exe and brisko.com.
set(brisko_version_parts ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR})
foreach(part PATCH TWEAK)
    if(PROJECT_VERSION_${part})
        list(APPEND brisko_version_parts ${PROJECT_VERSION_${part}})
    else()
        list(APPEND brisko_version_parts 0)
    endif()
endforeach()
list(JOIN brisko_version_parts "," BRISKO_VERSION_COMMAS)
list(JOIN brisko_version_parts "." BRISKO_VERSION_QUAD)
