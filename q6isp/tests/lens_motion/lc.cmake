# The lens-control package's part of the lens-and-motion image. Its maker and steps
# (lens_control/) join the image once both halves of the lens control driver are in the tree.
