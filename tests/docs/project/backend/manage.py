# Stands in for a Django project's management script; the guide's examples never run it.
