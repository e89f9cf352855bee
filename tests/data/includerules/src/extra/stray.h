// no row for this folder
