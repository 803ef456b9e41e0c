"""What the corpus scripts beside this one share: their seeds, a file each, in a folder here."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def write_seeds(folder, seeds):
    directory = os.path.join(HERE, folder)
    os.makedirs(directory, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(directory, name), "wb") as seed:
            seed.write(data)
